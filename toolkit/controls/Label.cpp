#include "Label.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget* owner) : QLabel(owner) {
    setFocusPolicy(Qt::NoFocus);
    // Captions come from resources and users alike; "<b>" must show as written.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

QString TLabel::Caption() const {
    return text();
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool wasPressed = leftPressed_;
        leftPressed_ = false;
        event->accept();
        // Like a button: only a release over the label counts, so dragging away cancels.
        if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// The classes of this unit that form resources may name.
#include "FormStandardClasses.h"

void RegisterLabelClasses(ClassTable& classes) {
    classes.Register<TLabel>(QStringLiteral("TLabel"));
}
