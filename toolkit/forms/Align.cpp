/*
 * Keeps a control's alignment on the control itself and lets one helper object per parent turn it
 * into geometry. SetAlign writes the value, finds or creates the parent's arranger and has it lay
 * out the children at once; after that the arranger runs again whenever the parent is resized.
 * Align reads the value back, for callers and arranger alike.
 */
#include "Align.h"

#include <QEvent>
#include <QRect>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* AlignProperty = "zwAlign";
constexpr const char* ArrangerName = "zwAlignArranger";

// Places the aligned children of one parent, in the order they were created, each time the
// parent changes size.
class AlignArranger : public QObject {
public:
    explicit AlignArranger(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QLatin1String(ArrangerName));
        parent->installEventFilter(this);
    }

    void Arrange() {
        // What earlier children have left over, so their order decides who gets the corners: an
        // alTop child before an alLeft one spans the full width, after it only the rest.
        QRect free = parent_->contentsRect();
        for (QObject* child : parent_->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control == nullptr || control->isWindow()) continue;
            const QRect own = control->geometry();
            switch (::Align(control)) {
            case TAlign::alNone:
                break;
            case TAlign::alTop:
                control->setGeometry(free.left(), free.top(), free.width(), own.height());
                free.setTop(free.top() + own.height());
                break;
            case TAlign::alBottom:
                // QRect::bottom() is top plus height less one, hence the + 1: with free from 0 to
                // 99 and a height of 20, the control starts at 80 and free then ends at 79.
                control->setGeometry(free.left(), free.bottom() + 1 - own.height(), free.width(),
                                     own.height());
                free.setBottom(free.bottom() - own.height());
                break;
            case TAlign::alLeft:
                control->setGeometry(free.left(), free.top(), own.width(), free.height());
                free.setLeft(free.left() + own.width());
                break;
            case TAlign::alRight:
                control->setGeometry(free.right() + 1 - own.width(), free.top(), own.width(),
                                     free.height());
                free.setRight(free.right() - own.width());
                break;
            case TAlign::alClient:
                control->setGeometry(free);
                break;
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) Arrange();
        return false;
    }

private:
    QWidget* parent_;
};

AlignArranger* ArrangerOf(QWidget* parent) {
    // Found by name alone, so the cast below holds only while no other direct child of the parent
    // bears this name.
    QObject* existing =
        parent->findChild<QObject*>(QLatin1String(ArrangerName), Qt::FindDirectChildrenOnly);
    return existing != nullptr ? static_cast<AlignArranger*>(existing) : new AlignArranger(parent);
}

} // namespace

void SetAlign(QWidget* control, TAlign align) {
    control->setProperty(AlignProperty, static_cast<int>(align));
    if (QWidget* parent = control->parentWidget(); parent != nullptr) ArrangerOf(parent)->Arrange();
}

TAlign Align(const QWidget* control) {
    const QVariant value = control->property(AlignProperty);
    return value.isValid() ? static_cast<TAlign>(value.toInt()) : TAlign::alNone;
}
