/*
 * Turns the values parsed from a form resource into the types a property takes. PropertyVariant
 * picks the conversion from the property's meta type, and each conversion checks the value's kind
 * before it reads the field that belongs to that kind. A value that does not fit ends in
 * InvalidValue, which quotes it by way of DescribeValue.
 */
#include "FormValues.h"

#include "Exception.h"
#include "Messages.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <limits>

QString DescribeValue(const PropertyValue& value) {
    switch (value.kind) {
    case PropertyValue::Kind::Integer:
        return QString::number(value.integer);
    case PropertyValue::Kind::String:
        return QLatin1Char('"') + value.text + QLatin1Char('"');
    case PropertyValue::Kind::Identifier:
        return value.text;
    case PropertyValue::Kind::Set:
        return QLatin1Char('[') + value.items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    // Reached only when kind holds none of the enumerators above.
    return {};
}

void InvalidValue(const PropertyValue& value) {
    throw Exception(Msg::InvalidValue(DescribeValue(value)));
}

qint64 IntegerIn(const PropertyValue& value, qint64 lowest, qint64 highest) {
    if (value.kind != PropertyValue::Kind::Integer || value.integer < lowest ||
        value.integer > highest)
        InvalidValue(value);
    return value.integer;
}

QString StringOf(const PropertyValue& value) {
    if (value.kind != PropertyValue::Kind::String) InvalidValue(value);
    return value.text;
}

bool BooleanOf(const PropertyValue& value) {
    if (value.kind == PropertyValue::Kind::Identifier) {
        if (value.text == QLatin1String("true")) return true;
        if (value.text == QLatin1String("false")) return false;
    }
    InvalidValue(value);
}

namespace {

// Ors the named bits together, so a repeated item changes nothing and an empty set gives 0. An
// unknown name throws before the partial result can be used.
int FlagsOf(const QMetaEnum& flags, const PropertyValue& value) {
    if (value.kind != PropertyValue::Kind::Set) InvalidValue(value);
    int result = 0;
    for (const QString& item : value.items) {
        bool ok = false;
        result |= flags.keyToValue(item.toLatin1(), &ok);
        if (!ok) InvalidValue(value);
    }
    return result;
}

int EnumOf(const QMetaEnum& keys, const PropertyValue& value) {
    bool ok = false;
    // ok stays false when the value is no identifier, so the one check below rejects both a wrong
    // kind and an unknown key.
    const int key = value.kind == PropertyValue::Kind::Identifier
                        ? keys.keyToValue(value.text.toLatin1(), &ok)
                        : 0;
    if (!ok) InvalidValue(value);
    return key;
}

} // namespace

QVariant PropertyVariant(const QMetaProperty& property, const PropertyValue& value) {
    // Flags are tested first because isEnumType is true for flag types as well.
    if (property.isFlagType()) return FlagsOf(property.enumerator(), value);
    if (property.isEnumType()) return EnumOf(property.enumerator(), value);
    const QMetaType type = property.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return BooleanOf(value);
    case QMetaType::Int:
        // The range is checked while the value still has 64 bits: 3000000000 is above 2147483647
        // and throws here.
        return IntegerIn(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    case QMetaType::LongLong:
    case QMetaType::Double:
        return IntegerIn(value, std::numeric_limits<qint64>::min(),
                         std::numeric_limits<qint64>::max());
    case QMetaType::QString:
        return StringOf(value);
    default:
        throw Exception(Msg::UnsettableType(type.name()));
    }
}
