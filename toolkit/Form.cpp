/*
 * Wraps a top-level Qt window in accessors for position, outer size, window state, title bar
 * buttons and initial focus, and fills it from a form resource through TFormReader. State and
 * focus chosen while the window is hidden are only remembered; Show and showEvent apply them
 * later. Setters that refuse a value throw an Exception. File drags are passed to the DroppedFile
 * helpers, and each dropped path leaves as FileDropped.
 */
#include "Form.h"

#include "DroppedFile.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QShowEvent>

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    ApplyWindowFlags();
    setAcceptDrops(true);
}

void TForm::SetLeft(int left) {
    move(left, pos().y());
}

void TForm::SetTop(int top) {
    move(pos().x(), top);
}

void TForm::SetWidth(int width) {
    // The caller gives the outer width, while resize takes the client area, so the frame is
    // subtracted. A width smaller than the frame ends at 0.
    resize(qMax(0, width - FrameWidth), height());
}

void TForm::SetHeight(int height) {
    resize(width(), qMax(0, height - FrameHeight));
}

TForm::TWindowState TForm::WindowState() const {
    // A hidden window has no state on screen yet, so the one Show will use is reported.
    if (!isVisible()) return designedState_;
    const Qt::WindowStates state = windowState();
    // Qt can keep the maximised flag set while a window is minimised, so minimised is tested
    // first.
    if (state & Qt::WindowMinimized) return wsMinimized;
    if (state & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    designedState_ = state;
    if (isVisible()) ShowInState(state);
}

void TForm::ShowInState(TWindowState state) {
    switch (state) {
    case wsNormal:
        showNormal();
        break;
    case wsMinimized:
        showMinimized();
        break;
    case wsMaximized:
        showMaximized();
        break;
    }
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    // A customised title bar shows only the buttons asked for; the border stays sizeable.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    // setWindowFlags hides the window, so visibility must be read before the call and restored
    // after it.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible) show();
}

QWidget* TForm::ActiveControl() const {
    return activeControl_;
}

void TForm::SetActiveControl(QWidget* control) {
    if (control != nullptr && control->window() != this)
        throw Exception("ActiveControl muss ein Steuerelement dieses Fensters sein");
    // While the window is hidden the control is just stored, and showEvent gives it the focus.
    // Null clears the choice and leaves the current focus alone.
    activeControl_ = control;
    if (control != nullptr && isVisible()) control->setFocus(Qt::OtherFocusReason);
}

void TForm::SetPixelsPerInch(int pixelsPerInch) {
    if (pixelsPerInch != DesignPixelsPerInch)
        throw Exception("Formulare werden mit 96 dpi entworfen, nicht mit " +
                        std::to_string(pixelsPerInch));
}

void TForm::Show() {
    ShowInState(designedState_);
}

void TForm::ReadResource(const QString& path, const TClassTable& classes) {
    TFormReader(classes).Read(this, path);
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The base class runs first because a close that ends up ignored must not be announced.
    if (event->isAccepted()) emit Closed();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // the user's focus is then kept.
    if (activeControl_ != nullptr && !event->spontaneous())
        activeControl_->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::MissingComponent(const QString& name, const char* className) const {
    throw Exception(QStringLiteral("Das Formular %1 enthält keine Komponente %2 der Klasse %3")
                        .arg(objectName(), name, QLatin1String(className))
                        .toStdString());
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesFileNames(event->mimeData()))
        AcceptFileDrag(*event);
    else
        QWidget::dragEnterEvent(event);
}

void TForm::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesFileNames(event->mimeData()))
        AcceptFileDrag(*event);
    else
        QWidget::dragMoveEvent(event);
}

void TForm::dropEvent(QDropEvent* event) {
    if (!CarriesFileNames(event->mimeData())) {
        QWidget::dropEvent(event);
        return;
    }
    TakeFileDrop(*event, *this, [this](const QString& path) { emit FileDropped(path); });
}
