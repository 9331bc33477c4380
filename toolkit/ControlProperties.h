#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One property value as a form resource writes it.
struct TPropertyValue {
    enum class Kind { Integer, String, Identifier, Set };
    Kind kind = Kind::Identifier;
    qint64 integer = 0;
    QString text;      // String and Identifier
    QStringList items; // Set
};

// The value as the resource wrote it, for error messages.
QString DescribeValue(const TPropertyValue& value);

// Properties every control understands whatever its class: Left, Top, Width, Height, TabOrder,
// Font.Name, Font.Height, Font.Size, Font.Color, Font.Style, Font.Charset, ParentFont, Color,
// Hint, ShowHint, ParentShowHint, Cursor, Align, Visible, Enabled.
//
// Returns false when `name` is none of them; throws Exception when the value does not fit.
bool SetControlProperty(QWidget* control, const QString& name, const TPropertyValue& value);

// The parts that depend on the whole window: the tab order (TabOrder within each parent, then
// the controls without one in the order they were created) and which hints show (ShowHint, or
// the parent's setting while ParentShowHint is on; a window shows none unless told).
void FinishControlProperties(QWidget* window);
