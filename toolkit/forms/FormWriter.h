#pragma once

#include "FormClasses.h"
#include "FormSyntax.h"

#include <QObject>
#include <QString>

// Names beginning with "qt_" are Qt's (its scroll areas name their viewport
// "qt_scrollarea_viewport"); names beginning with "zw" and a capital letter are the toolkit's own
// helpers (the arranger of aligned controls, event bindings). A component of such a name would be
// taken for that object.
bool IsReservedComponentName(const QString& name);

// Applies the tree of a resource to the window `root`, in the order the resource is written: the
// window gets its name, each component is created from `classes` inside its owner and named
// before any of its properties is written. A property is a Q_PROPERTY of that name, an event
// (FormEvents.h) or a property every control has (ControlProperties.h). References to components
// are written once all of them exist, and name only the resource's own components; then the
// tab order and hints are settled. Throws FormError's Exception for anything it cannot apply.
void WriteForm(const FormNode& form, QObject* root, const ClassTable& classes,
               const QString& source);
