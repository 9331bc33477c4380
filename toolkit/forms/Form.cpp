/*
 * Keeps a top-level window's designed geometry, state, buttons and first focus, and turns them
 * into Qt calls. Before the window is visible, the state and the control to focus are only
 * remembered; Show() fits the rectangle into the screen, applies the state, and the show event
 * then gives the focus. Once visible, changes to either take effect at once. Drags and drops of
 * file names end in the FileDropped signal.
 */
#include "Form.h"

#include "DroppedFile.h"
#include "Messages.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace {

// `outer` moved just far enough to lie inside `available`, and cut to its size where it is
// larger.
QRect FittedInto(QRect outer, const QRect& available) {
    // The size is cut first, so the later moves can bring both edges inside. With available x from
    // 0 to 1279, an outer left of 1000 and width 400 has its right edge at 1399; that moves to
    // 1279 and left becomes 880.
    outer.setWidth(qMin(outer.width(), available.width()));
    outer.setHeight(qMin(outer.height(), available.height()));
    outer.moveRight(qMin(outer.right(), available.right()));
    outer.moveBottom(qMin(outer.bottom(), available.bottom()));
    outer.moveLeft(qMax(outer.left(), available.left()));
    outer.moveTop(qMax(outer.top(), available.top()));
    return outer;
}

} // namespace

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

// An outer width of 408 gives a client width of 400; anything below FrameWidth gives 0, not a
// negative size.
void TForm::SetWidth(int width) {
    resize(qMax(0, width - FrameWidth), height());
}

void TForm::SetHeight(int height) {
    resize(width(), qMax(0, height - FrameHeight));
}

// A hidden window answers with the stored state, because SetWindowState has not passed it to Qt
// yet. Minimized is tested before maximized since Qt can report both at once.
TForm::TWindowState TForm::WindowState() const {
    if (!isVisible()) return designedState_;
    const Qt::WindowStates state = windowState();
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
    // Must be read before setWindowFlags(), which hides a visible window; without the show()
    // below, changing the icons would make it vanish.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible) show();
}

QWidget* TForm::ActiveControl() const {
    return activeControl_;
}

void TForm::SetActiveControl(QWidget* control) {
    if (control != nullptr && control->window() != this)
        throw Exception(Msg::ActiveControlElsewhere);
    // A QPointer, so it turns null if the control is deleted before the window is shown.
    activeControl_ = control;
    if (control != nullptr && isVisible()) control->setFocus(Qt::OtherFocusReason);
}

void TForm::SetPixelsPerInch(int pixelsPerInch) {
    if (pixelsPerInch != DesignPixelsPerInch) throw Exception(Msg::FormNotAt96Dpi(pixelsPerInch));
}

void TForm::Show() {
    // Only a hidden window is fitted; calling Show() again does not shift one that is already on
    // screen.
    if (!isVisible()) FitIntoScreen();
    ShowInState(designedState_);
}

// The designed place and size are pixels at 96 dpi; on a small screen or at a large text scale
// they can reach past the screen's edge, out of reach of the close box. Set before showing, this
// is also where a maximized window returns to.
void TForm::FitIntoScreen() {
    // Null when the designed position lies on no screen; the widget's own screen then serves.
    QScreen* target = QGuiApplication::screenAt(pos());
    if (target == nullptr) target = screen();
    if (target == nullptr) return;
    const QSize frame(FrameWidth, FrameHeight);
    // pos() includes the frame but size() does not, so the nominal frame is added here and taken
    // off again below. On a 1280x680 area, an outer 800x700 at top 50 becomes 680 high at top 0,
    // with a client height of 653.
    const QRect outer = FittedInto(QRect(pos(), size() + frame), target->availableGeometry());
    if (outer.topLeft() != pos()) move(outer.topLeft());
    if (outer.size() - frame != size()) resize(outer.size() - frame);
}

void TForm::ReadResource(const QString& path, const ClassTable& classes) {
    FormReader(classes).Read(this, path);
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit Closed();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimized
    // window; the focus then stays where the user left it.
    if (activeControl_ != nullptr && !event->spontaneous())
        activeControl_->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::MissingComponent(const QString& name, const char* className) const {
    throw Exception(Msg::MissingComponent(objectName(), name, className));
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
