#pragma once

#include "FormValues.h"

#include <QString>

class QObject;

// Whether a property name stands for an event: "On" and a capital letter (OnClick).
bool IsEventName(const QString& name);

// Binds `event` of `component` to the method of `window` that `handler` names, declared as
// `Name(TObject* Sender)`: each time the component emits the event's signal, the method runs
// through RunGuarded with the component as Sender. Binding the same event again replaces the
// earlier handler. Throws Exception for an event the component lacks, a handler that is not a
// name, and a method the window lacks.
void BindEvent(QObject* component, const QString& event, const PropertyValue& handler,
               QObject* window);
