/*
 * Connects a component's signal to a window method whose name is known only at run time. BindEvent
 * looks up both in the meta-objects and puts an EventBinding between them, which receives the
 * signal and calls the method by index. The binding is a child of the component, so it dies with
 * it and finds the sender as its parent.
 */
#include "FormEvents.h"

#include "Exception.h"
#include "Messages.h"
#include "RunGuarded.h"

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

namespace {

// Calls one method of the window each time the component it belongs to emits its signal.
class EventBinding : public QObject {
    Q_OBJECT

public:
    EventBinding(QObject* component, const QString& event, QObject* window, int methodIndex)
        : QObject(component), window_(window), methodIndex_(methodIndex) {
        setObjectName(BindingName(event));
    }

    // A name that Qt and the form reader keep for helper objects, so no component takes it.
    static QString BindingName(const QString& event) { return QStringLiteral("zwEvent:") + event; }

public slots:
    void Fire() {
        // The guarded code uses only these local copies, so it stays valid if the binding is
        // deleted during the call.
        QPointer<QObject> window = window_;
        QObject* sender = parent();
        const int methodIndex = methodIndex_;
        // The handler may close the window and with it this binding; touch nothing afterwards.
        RunGuarded([&] {
            if (window == nullptr) return;
            // Qt's layout for a metacall: entry 0 is for the return value, null to discard it, and
            // entry 1 points at the first argument. Types are not checked here; HandlerIndex has
            // done that.
            void* arguments[] = {nullptr, &sender};
            QMetaObject::metacall(window, QMetaObject::InvokeMetaMethod, methodIndex, arguments);
        });
    }

private:
    QPointer<QObject> window_;
    int methodIndex_;
};

// The signal each event stands for.
const char* SignalOf(const QString& event) {
    if (event == QLatin1String("OnClick")) return "clicked()";
    return nullptr;
}

// Searches inherited methods too, but only those moc knows, so a handler must be a slot or
// Q_INVOKABLE. Signals are passed over, as are overloads with other parameters.
int HandlerIndex(const QObject* window, const QString& name) {
    const QMetaObject* type = window->metaObject();
    for (int i = 0; i < type->methodCount(); ++i) {
        const QMetaMethod method = type->method(i);
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot)
            continue;
        if (method.name() == name.toLatin1() && method.parameterCount() == 1 &&
            method.parameterMetaType(0) == QMetaType::fromType<QObject*>())
            return i;
    }
    return -1;
}

} // namespace

bool IsEventName(const QString& name) {
    // "OnClick" passes, while "Only" fails on its lower-case third letter; the size test keeps
    // name[2] in range for "On".
    return name.startsWith(QLatin1String("On")) && name.size() > 2 && name[2].isUpper();
}

void BindEvent(QObject* component, const QString& event, const PropertyValue& handler,
               QObject* window) {
    const char* signature = SignalOf(event);
    // Every check comes before the old binding is deleted, so a failed call leaves the earlier
    // handler working.
    const int signalIndex =
        signature != nullptr ? component->metaObject()->indexOfSignal(signature) : -1;
    if (signalIndex < 0) throw Exception(Msg::NoSuchEvent);
    if (handler.kind != PropertyValue::Kind::Identifier)
        throw Exception(Msg::MethodNameExpected(DescribeValue(handler)));
    const int methodIndex = HandlerIndex(window, handler.text);
    if (methodIndex < 0)
        throw Exception(Msg::NoSuchMethod(window->metaObject()->className(), handler.text));

    // Direct children only: a nested component may have a binding of the same name, which must
    // survive. Deleting null is harmless on the first binding.
    delete component->findChild<EventBinding*>(EventBinding::BindingName(event),
                                               Qt::FindDirectChildrenOnly);
    auto* binding = new EventBinding(component, event, window, methodIndex);
    QObject::connect(component, component->metaObject()->method(signalIndex), binding,
                     binding->metaObject()->method(binding->metaObject()->indexOfSlot("Fire()")));
}

#include "FormEvents.moc"
