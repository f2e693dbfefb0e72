/*
 * Makes, classifies and converts tagged values. A factory pairs a tag with one storage
 * alternative. The readers test the tag first where it changes what the stored value means (a
 * Currency is an integer count of ten-thousandths), then take whichever alternative is held.
 * Several tags share an alternative, so the tag alone tells an Integer from a Word or a Boolean. A
 * conversion with no meaning for the held kind gives zero, an empty text or an invalid date. The
 * day-count functions at the end link dates with numbers and are used by both directions of
 * conversion.
 */
#include "core/variant.h"



#include <cmath>

namespace r20 {

QString variantTypeName(VariantType type)
{
    switch (type) {
    case VariantType::Empty: return QStringLiteral("Empty");
    case VariantType::Null: return QStringLiteral("Null");
    case VariantType::SmallInt: return QStringLiteral("SmallInt");
    case VariantType::Integer: return QStringLiteral("Integer");
    case VariantType::Single: return QStringLiteral("Single");
    case VariantType::Double: return QStringLiteral("Double");
    case VariantType::Currency: return QStringLiteral("Currency");
    case VariantType::Date: return QStringLiteral("Date");
    case VariantType::OleStr: return QStringLiteral("OleStr");
    case VariantType::Dispatch: return QStringLiteral("Dispatch");
    case VariantType::Unknown: return QStringLiteral("Unknown");
    case VariantType::Error: return QStringLiteral("Error");
    case VariantType::Boolean: return QStringLiteral("Boolean");
    case VariantType::Decimal: return QStringLiteral("Decimal");
    case VariantType::ShortInt: return QStringLiteral("ShortInt");
    case VariantType::Byte: return QStringLiteral("Byte");
    case VariantType::Word: return QStringLiteral("Word");
    case VariantType::LongWord: return QStringLiteral("LongWord");
    case VariantType::Int64: return QStringLiteral("Int64");
    case VariantType::UInt64: return QStringLiteral("UInt64");
    case VariantType::AnsiString: return QStringLiteral("AnsiString");
    case VariantType::UString: return QStringLiteral("UString");
    case VariantType::Bytes: return QStringLiteral("Bytes");
    }
    // Reached only by a number that matches no enumerator. The switch has no default label, so a
    // compiler can warn when a new tag is left out.
    return QStringLiteral("?");
}

Variant Variant::null() { return Variant(VariantType::Null, std::monostate{}); }
// The signed kinds and the unsigned ones up to 32 bits are widened to int64 without loss; the
// parameter type guarantees the range that the tag promises.
Variant Variant::fromInt16(std::int16_t v) { return Variant(VariantType::SmallInt, std::int64_t(v)); }
Variant Variant::fromInt32(std::int32_t v) { return Variant(VariantType::Integer, std::int64_t(v)); }
Variant Variant::fromInt8(std::int8_t v) { return Variant(VariantType::ShortInt, std::int64_t(v)); }
Variant Variant::fromUInt8(std::uint8_t v) { return Variant(VariantType::Byte, std::int64_t(v)); }
Variant Variant::fromUInt16(std::uint16_t v) { return Variant(VariantType::Word, std::int64_t(v)); }
Variant Variant::fromUInt32(std::uint32_t v) { return Variant(VariantType::LongWord, std::int64_t(v)); }
Variant Variant::fromInt64(std::int64_t v) { return Variant(VariantType::Int64, v); }
// Has an alternative of its own, since values above 9223372036854775807 do not fit in int64.
Variant Variant::fromUInt64(std::uint64_t v) { return Variant(VariantType::UInt64, v); }
Variant Variant::fromSingle(float v) { return Variant(VariantType::Single, double(v)); }
Variant Variant::fromDouble(double v) { return Variant(VariantType::Double, v); }
// Halves round away from zero: 1.23456 becomes 12345.6, is stored as 12346 and reads back as
// 1.2346.
Variant Variant::fromCurrency(double v) { return fromCurrencyRaw(std::llround(v * 10000.0)); }
Variant Variant::fromCurrencyRaw(std::int64_t v) { return Variant(VariantType::Currency, v); }
Variant Variant::fromBool(bool v) { return Variant(VariantType::Boolean, std::int64_t(v ? 1 : 0)); }

Variant Variant::fromDateTime(const QDateTime &v)
{
    // An invalid date becomes Null, so a value tagged Date made here holds a valid one. fromDate()
    // relies on this too.
    if (!v.isValid())
        return null();
    // Copies the date and time fields instead of converting the instant: 10:00 in a UTC-3 zone
    // stays 10:00, not 13:00.
    return Variant(VariantType::Date, QDateTime(v.date(), v.time(), Qt::UTC));
}

Variant Variant::fromDate(const QDate &v) { return fromDateTime(QDateTime(v, QTime(0, 0), Qt::UTC)); }
Variant Variant::fromString(const QString &v) { return Variant(VariantType::UString, v); }
Variant Variant::fromAnsiString(const QString &v) { return Variant(VariantType::AnsiString, v); }
Variant Variant::fromOleStr(const QString &v) { return Variant(VariantType::OleStr, v); }
Variant Variant::fromBytes(const QByteArray &v) { return Variant(VariantType::Bytes, v); }
Variant Variant::fromDecimal(const QString &text) { return Variant(VariantType::Decimal, text); }

Variant Variant::withType(VariantType type)
{
    switch (type) {
    case VariantType::Empty: return Variant();
    case VariantType::Null: return null();
    case VariantType::Single:
    case VariantType::Double: return Variant(type, 0.0);
    case VariantType::UInt64: return Variant(type, std::uint64_t(0));
    case VariantType::Date: return fromDayCount(0).isValid() ? fromDateTime(zeroDate()) : null();
    case VariantType::OleStr:
    case VariantType::AnsiString:
    case VariantType::UString: return Variant(type, QString());
    case VariantType::Bytes: return Variant(type, QByteArray());
    // Covers the integer kinds, Boolean, Currency and the object tags. Decimal lands here as well
    // and holds the integer 0 instead of text, so it does not compare equal to fromDecimal("0").
    default: return Variant(type, std::int64_t(0));
    }
}

// Leaves out Boolean and Date although both convert to numbers; toDateTime() uses this test to
// choose what may be read as a day count.
bool Variant::isNumeric() const noexcept
{
    switch (m_type) {
    case VariantType::SmallInt: case VariantType::Integer: case VariantType::Single:
    case VariantType::Double: case VariantType::Currency: case VariantType::ShortInt:
    case VariantType::Byte: case VariantType::Word: case VariantType::LongWord:
    case VariantType::Int64: case VariantType::UInt64: case VariantType::Decimal:
        return true;
    default:
        return false;
    }
}

// Counts Boolean, unlike isNumeric(), and leaves out Currency and Decimal even when their value is
// whole.
bool Variant::isIntegral() const noexcept
{
    switch (m_type) {
    case VariantType::SmallInt: case VariantType::Integer: case VariantType::ShortInt:
    case VariantType::Byte: case VariantType::Word: case VariantType::LongWord:
    case VariantType::Int64: case VariantType::UInt64: case VariantType::Boolean:
        return true;
    default:
        return false;
    }
}

// Decimal is held as text too but is a number by tag, so it is not counted here.
bool Variant::isText() const noexcept
{
    return m_type == VariantType::AnsiString || m_type == VariantType::UString || m_type == VariantType::OleStr;
}

double Variant::toDouble() const
{
    // Must come before the int64 test below, which would return the unscaled integer: 12345 stands
    // for 1.2345.
    if (m_type == VariantType::Currency)
        return double(std::get<std::int64_t>(m_value)) / 10000.0;
    if (m_type == VariantType::Date)
        return toDayCount(std::get<QDateTime>(m_value));
    if (auto p = std::get_if<std::int64_t>(&m_value)) return double(*p);
    if (auto p = std::get_if<std::uint64_t>(&m_value)) return double(*p);
    if (auto p = std::get_if<double>(&m_value)) return *p;
    // Text that does not parse as a number gives 0.
    if (auto p = std::get_if<QString>(&m_value)) return p->toDouble();
    return 0.0;
}

std::int64_t Variant::toInt64() const
{
    // Rounds to whole units, halves away from zero: a raw 25000 (2.5) gives 3.
    if (m_type == VariantType::Currency)
        return std::llround(toDouble());
    if (auto p = std::get_if<std::int64_t>(&m_value)) return *p;
    if (auto p = std::get_if<std::uint64_t>(&m_value)) return std::int64_t(*p);
    if (auto p = std::get_if<double>(&m_value)) return std::llround(*p);
    if (auto p = std::get_if<QString>(&m_value)) {
        // Text that is not a whole int64 number gives 0, except for a Decimal, which is rounded
        // through double: "12.5" gives 13 as a Decimal and 0 as a string.
        bool ok = false;
        const qlonglong v = p->toLongLong(&ok);
        return ok || m_type != VariantType::Decimal ? v : std::llround(p->toDouble());
    }
    return 0;
}

std::int64_t Variant::currencyRaw() const
{
    if (m_type == VariantType::Currency)
        return std::get<std::int64_t>(m_value);
    // Other kinds are scaled on the way: a Double 12.34 gives 123400. A Currency skips this, as a
    // trip through double could lose digits of a large amount.
    return std::llround(toDouble() * 10000.0);
}

// Follows toInt64(), so a Double 0.4 rounds to 0 and is false, and so are a date and the text
// "True".
bool Variant::toBool() const { return toInt64() != 0; }

QDateTime Variant::toDateTime() const
{
    if (auto p = std::get_if<QDateTime>(&m_value)) return *p;
    // Numbers are read as day counts: 1.5 gives 31/12/1899 12:00. Text is not parsed and gives an
    // invalid date.
    if (isNumeric()) return fromDayCount(toDouble());
    return {};
}

QByteArray Variant::toBytes() const
{
    if (auto p = std::get_if<QByteArray>(&m_value)) return *p;
    // Text leaves as UTF-8, while toString() reads bytes as Latin-1; only ASCII survives the trip
    // through both unchanged.
    if (auto p = std::get_if<QString>(&m_value)) return p->toUtf8();
    return {};
}

QString Variant::toString() const
{
    switch (m_type) {
    case VariantType::Empty:
    case VariantType::Null:
        return {};
    case VariantType::Currency: {
        const std::int64_t raw = std::get<std::int64_t>(m_value);
        // Negated as unsigned, because the lowest int64 has no positive counterpart and negating
        // it as signed would overflow.
        const std::uint64_t mag = raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
        QString text = QString::number(mag / 10000);
        // Padding to four digits keeps the leading zeros of the fraction: raw -10500 splits into 1
        // and "0500", is trimmed to "05" and gives "-1.05". A whole amount loses all four digits
        // and then gets no point.
        QString frac = QStringLiteral("%1").arg(mag % 10000, 4, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty())
            text += QLatin1Char('.') + frac;
        return raw < 0 ? QLatin1Char('-') + text : text;
    }
    case VariantType::Boolean:
        return toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    if (auto p = std::get_if<std::int64_t>(&m_value)) return QString::number(*p);
    if (auto p = std::get_if<std::uint64_t>(&m_value)) return QString::number(*p);
    // A Single prints 7 digits, hiding what widening to double adds: 0.1 would show as
    // 0.100000001490116 with 15.
    if (auto p = std::get_if<double>(&m_value)) return QString::number(*p, 'g', m_type == VariantType::Single ? 7 : 15);
    if (auto p = std::get_if<QDateTime>(&m_value)) return p->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (auto p = std::get_if<QString>(&m_value)) return *p;
    if (auto p = std::get_if<QByteArray>(&m_value)) return QString::fromLatin1(*p);
    return {};
}

bool operator==(const Variant &a, const Variant &b)
{
    // The tag takes part: an Integer 1 differs from an Int64 1, and Empty from Null, while two
    // Nulls are equal.
    return a.m_type == b.m_type && a.m_value == b.m_value;
}

QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC); }

double toDayCount(const QDateTime &dt)
{
    // Drops the zone as fromDateTime() does, so the count follows the wall clock and each day has
    // exactly 86400000 ms. 01/01/1900 06:00 gives 2.25; earlier than the zero date is negative.
    const QDateTime naive(dt.date(), dt.time(), Qt::UTC);
    return double(zeroDate().msecsTo(naive)) / 86400000.0;
}

QDateTime fromDayCount(double days)
{
    // Rounding NaN or an infinity to an integer has no defined result, so they give an invalid
    // date.
    if (!std::isfinite(days))
        return {};
    // Rounds to the nearest millisecond, since most times of day have no exact binary fraction.
    return zeroDate().addMSecs(std::llround(days * 86400000.0));
}

} // namespace r20
