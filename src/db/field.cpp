/*
 * Maps number columns and declared column types to field types. fieldForDeclaredType normalises
 * the declaration, matches it against number, text, date and binary forms, and leaves the choice
 * for numbers to numberFieldType.
 */
#include "db/field.h"

#include <QRegularExpression>

namespace r20::db {

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::Int8: return QStringLiteral("Int8");
    case FieldType::Int16: return QStringLiteral("Int16");
    case FieldType::Int32: return QStringLiteral("Int32");
    case FieldType::Int64: return QStringLiteral("Int64");
    case FieldType::Double: return QStringLiteral("Double");
    case FieldType::Bcd: return QStringLiteral("Bcd");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::WideString: return QStringLiteral("WideString");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return QStringLiteral("?");
}

// The width limits are tested from narrow to wide, so the first that fits wins: precision 8 with
// scale 0 gives Int32, precision 9 gives Int64, precision 19 gives Bcd. A zero or negative scale
// counts as a whole number.
FieldType numberFieldType(int precision, int scale)
{
    if (precision <= 0)
        return FieldType::Bcd; // NUMBER without precision: the wide decimal kind, no rule applies
    // Tested before the widths, so a number with decimals is a Double whatever its precision:
    // (4,2) does not become Int16.
    if (scale >= 1)
        return FieldType::Double;
    if (precision <= 2)
        return FieldType::Int8;
    if (precision <= 4)
        return FieldType::Int16;
    if (precision <= 8)
        return FieldType::Int32;
    if (precision <= 18)
        return FieldType::Int64;
    return FieldType::Bcd;
}

Field fieldForDeclaredType(const QString &name, const QString &declaredType)
{
    Field f;
    f.name = name;
    const QString t = declaredType.trimmed().toUpper();
    // Group 3 is the precision and group 5 the scale, so NUMBER(10,2) yields 10 and 2. The text is
    // already trimmed and in upper case, which is why the patterns need no case option.
    static const QRegularExpression numberRe(
        QStringLiteral(R"(^(NUMBER|NUMERIC|DECIMAL)\s*(\(\s*(\d+)\s*(,\s*(-?\d+)\s*)?\))?$)"));
    static const QRegularExpression textRe(QStringLiteral(R"(^(N?VARCHAR2?|N?CHAR|TEXT)\s*(\(\s*(\d+)\s*(BYTE|CHAR)?\s*\))?$)"));
    if (auto m = numberRe.match(t); m.hasMatch()) {
        const bool hasPrecision = !m.captured(3).isEmpty();
        const int precision = hasPrecision ? m.captured(3).toInt() : 0;
        const int scale = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
        f.precision = precision;
        f.scale = scale;
        f.type = numberFieldType(precision, scale);
    } else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) {
        f.type = FieldType::Int64;
    } else if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL") || t == QLatin1String("DOUBLE")) {
        f.type = FieldType::Double;
    } else if (t == QLatin1String("DATE") || t.startsWith(QLatin1String("TIMESTAMP"))) {
        f.type = FieldType::DateTime;
    } else if (auto m2 = textRe.match(t); m2.hasMatch()) {
        f.type = FieldType::WideString;
        // Group 3 is the length. A text declared without one gets 4000 characters.
        f.size = m2.captured(3).isEmpty() ? 4000 : m2.captured(3).toInt();
    } else if (t == QLatin1String("BLOB") || t == QLatin1String("RAW") || t.startsWith(QLatin1String("LONG RAW"))) {
        f.type = FieldType::Blob;
    } else if (t == QLatin1String("CLOB")) {
        f.type = FieldType::WideString;
    }
    // A declaration that matched no branch comes back with its name and the defaults of Field, so
    // its type is Unknown.
    return f;
}

} // namespace r20::db
