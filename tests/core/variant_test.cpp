#include "core/variant.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using r20::Variant;
using r20::VariantType;

TEST(Variant, TagsAndConversions)
{
    struct Case {
        const char *name;
        Variant value;
        VariantType type;
        double asDouble;
        QString asText;
    };
    // Currency keeps four decimals, so 12.34566 becomes 12.3457. Text that is no number converts
    // to 0 instead of failing. The wide decimal keeps all 23 digits as text, while its double is
    // only the nearest one.
    const Case cases[] = {
        {"int16", Variant::fromInt16(-12), VariantType::SmallInt, -12, "-12"},
        {"int32", Variant::fromInt32(1234), VariantType::Integer, 1234, "1234"},
        {"uint8", Variant::fromUInt8(3), VariantType::Byte, 3, "3"},
        {"double", Variant::fromDouble(0.5), VariantType::Double, 0.5, "0.5"},
        {"currency", Variant::fromCurrency(12.34566), VariantType::Currency, 12.3457, "12.3457"},
        {"text", Variant::fromString(QStringLiteral("MI")), VariantType::UString, 0, "MI"},
        {"ansi", Variant::fromAnsiString(QStringLiteral("12")), VariantType::AnsiString, 12, "12"},
        {"null", Variant::null(), VariantType::Null, 0, ""},
        {"wide decimal", Variant::fromDecimal(QStringLiteral("-12345678901234567890123")), VariantType::Decimal,
         -12345678901234567890123.0, "-12345678901234567890123"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_DOUBLE_EQ(c.value.toDouble(), c.asDouble);
        EXPECT_EQ(c.value.toString(), c.asText);
    }
}

TEST(Variant, DecimalsConvertToTheNearestWholeNumber)
{
    // The largest 64-bit integer has no exact double; the nearest is one higher and out of range,
    // so the conversion can't go through double.
    EXPECT_EQ(Variant::fromDecimal(QStringLiteral("9223372036854775807")).toInt64(), 9223372036854775807);
    // Halves round away from zero; rounding to even would give -2.
    EXPECT_EQ(Variant::fromDecimal(QStringLiteral("-2.5")).toInt64(), -3);
    // The tag decides: a decimal isn't integral even when its value is whole.
    EXPECT_FALSE(Variant::fromDecimal(QStringLiteral("1")).isIntegral());
    EXPECT_TRUE(Variant::fromDecimal(QStringLiteral("1")).isNumeric());
}

TEST(Variant, DatesKeepWallClockAndCountDaysFromTheZeroDate)
{
    const Variant d = Variant::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
    EXPECT_EQ(d.toString(), QStringLiteral("2024-03-15 23:59:59"));
    EXPECT_EQ(r20::fromDayCount(0).date(), QDate(1899, 12, 30));
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and noon adds 0.5.
    EXPECT_DOUBLE_EQ(r20::toDayCount(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    // 23:59:59 is a day fraction with no exact binary form, so the way back must round to the
    // original second.
    EXPECT_EQ(r20::fromDayCount(r20::toDayCount(d.toDateTime())), d.toDateTime());
}

TEST(Variant, EqualityNeedsTheSameTag)
{
    EXPECT_EQ(Variant::fromInt32(5), Variant::fromInt32(5));
    EXPECT_FALSE(Variant::fromInt32(5) == Variant::fromInt16(5));
    // A default Variant is both null and empty, while an explicit null isn't empty.
    EXPECT_TRUE(Variant().isNull());
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_FALSE(Variant::null().isEmpty());
}
