#pragma once

#include "FormValues.h"

#include <QString>

class QWidget;

// Properties every control understands whatever its class: Left, Top, Width, Height, TabOrder,
// Font.Name, Font.Height, Font.Size, Font.Color, Font.Style, Font.Charset, ParentFont, Color,
// Hint, ShowHint, ParentShowHint, Cursor, Align, Visible, Enabled.
//
// Returns false when `name` is none of them; throws Exception when the value does not fit.
bool SetControlProperty(QWidget* control, const QString& name, const PropertyValue& value);

// The parts that depend on the whole window: the tab order (TabOrder within each parent, then
// the controls without one in the order they were created) and which hints show (ShowHint, or
// the parent's setting while ParentShowHint is on; a window shows none unless told).
void FinishControlProperties(QWidget* window);
