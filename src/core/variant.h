#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace r20 {

// The type tag of a Variant. The module's routines decide by the tag itself
// (e.g. which CLAUSULA_IN column a value goes to), so every kind the host
// platform could hand over has its own tag, accepted or not.
enum class VariantType : std::uint8_t {
    Empty,      // never assigned
    Null,
    SmallInt,   // 16-bit signed integer
    Integer,    // 32-bit signed integer
    Single,     // 32-bit float
    Double,     // 64-bit float
    Currency,   // 64-bit fixed point, four decimals
    Date,       // date and time
    OleStr,     // wide system string
    Dispatch,   // object reference
    Unknown,    // object reference
    Error,
    Boolean,
    Decimal,
    ShortInt,   // 8-bit signed integer
    Byte,       // 8-bit unsigned integer
    Word,       // 16-bit unsigned integer
    LongWord,   // 32-bit unsigned integer
    Int64,
    UInt64,
    AnsiString, // 8-bit text
    UString,    // UTF-16 text
    Bytes,      // binary data (a byte array)
};

QString variantTypeName(VariantType type);

// A tagged database value. Dates carry no time zone: they are held as
// QDateTime in UTC so that no daylight-saving rule shifts or rejects them.
class Variant {
public:
    Variant() = default; // Empty

    static Variant null();
    static Variant fromInt16(std::int16_t v);
    static Variant fromInt32(std::int32_t v);
    static Variant fromInt8(std::int8_t v);
    static Variant fromUInt8(std::uint8_t v);
    static Variant fromUInt16(std::uint16_t v);
    static Variant fromUInt32(std::uint32_t v);
    static Variant fromInt64(std::int64_t v);
    static Variant fromUInt64(std::uint64_t v);
    static Variant fromSingle(float v);
    static Variant fromDouble(double v);
    static Variant fromCurrency(double v); // rounded to four decimals
    static Variant fromCurrencyRaw(std::int64_t tenThousandths);
    static Variant fromBool(bool v);
    static Variant fromDateTime(const QDateTime &v); // zone dropped, wall-clock kept
    static Variant fromDate(const QDate &v);
    static Variant fromString(const QString &v);     // UString
    static Variant fromAnsiString(const QString &v); // AnsiString
    static Variant fromOleStr(const QString &v);
    static Variant fromBytes(const QByteArray &v);
    // An exact decimal too wide for the integer and floating-point kinds, kept
    // as its text: optional '-', digits, optionally '.' and digits ("12345678901234567890").
    static Variant fromDecimal(const QString &text);
    static Variant withType(VariantType type); // a tag with a zero value (for tag tests)

    VariantType type() const noexcept { return m_type; }
    bool isNull() const noexcept { return m_type == VariantType::Null || m_type == VariantType::Empty; }
    bool isEmpty() const noexcept { return m_type == VariantType::Empty; }
    bool isNumeric() const noexcept;
    bool isIntegral() const noexcept;
    bool isText() const noexcept;

    // Conversions; a null gives 0, an empty text or an invalid date.
    double toDouble() const;
    std::int64_t toInt64() const;
    std::int64_t currencyRaw() const; // Currency only
    bool toBool() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;
    // Text form: integers plain, floats shortest round-trip with '.', dates
    // "yyyy-MM-dd HH:mm:ss", bytes as Latin-1. A null gives an empty string.
    QString toString() const;

    friend bool operator==(const Variant &a, const Variant &b);

private:
    using Storage = std::variant<std::monostate, std::int64_t, std::uint64_t, double, QDateTime, QString, QByteArray>;
    Variant(VariantType t, Storage s) : m_type(t), m_value(std::move(s)) {}

    VariantType m_type = VariantType::Empty;
    Storage m_value;
};

// Day count since 30/12/1899 with the time as a fraction, as the host platform
// counts dates; 0 is that "zero date".
double toDayCount(const QDateTime &dt);
QDateTime fromDayCount(double days);
QDateTime zeroDate();

} // namespace r20
