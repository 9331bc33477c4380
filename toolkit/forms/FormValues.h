#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

class QMetaProperty;

// One property value as a form resource writes it.
struct PropertyValue {
    enum class Kind { Integer, String, Identifier, Set };
    Kind kind = Kind::Identifier;
    qint64 integer = 0;
    QString text;      // String and Identifier
    QStringList items; // Set
};

// The value as the resource wrote it, for error messages.
QString DescribeValue(const PropertyValue& value);

// Throws Exception "ungültiger Wert ..." naming the value as written.
[[noreturn]] void InvalidValue(const PropertyValue& value);

// The conversions below throw InvalidValue's error when the value is of another kind or out of
// range.
qint64 IntegerIn(const PropertyValue& value, qint64 lowest, qint64 highest);
QString StringOf(const PropertyValue& value);
// The identifiers true and false.
bool BooleanOf(const PropertyValue& value);

// The value of the identifier among `names`.
template <class T> T NamedValue(const PropertyValue& value, const std::map<QString, T>& names) {
    if (value.kind != PropertyValue::Kind::Identifier) InvalidValue(value);
    const auto found = names.find(value.text);
    if (found == names.end()) InvalidValue(value);
    return found->second;
}

// The value for a writable Q_PROPERTY that is not a component reference: enums take their
// identifiers, flags a set of them, bool true/false, int (in range), qint64 and double an
// integer, QString a string. Throws Exception for a value that does not fit and for a property
// of a type forms cannot write.
QVariant PropertyVariant(const QMetaProperty& property, const PropertyValue& value);
