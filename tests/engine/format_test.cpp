/*
 * Checks the text formatValue() makes of a Variant and a format string, with a comma for decimals
 * and a dot for thousands. The current FormatSettings are shared by the whole program, so the
 * fixture swaps them before a test and puts the saved ones back afterwards.
 */
#include "engine/layout_p.h"

#include "core/format_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace r20;
using namespace r20::engine;

namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings::current();
        // Starts from the settings in force and changes two separators, so the date cases depend
        // on the date settings that were already there.
        FormatSettings br = saved;
        br.decimalSeparator = QLatin1Char(',');
        br.thousandSeparator = QLatin1Char('.');
        FormatSettings::setCurrent(br);
    }
    void TearDown() override { FormatSettings::setCurrent(saved); }
    FormatSettings saved;
};

TEST_F(FormatTest, DisplayFormatsUseRegionalSeparators)
{
    // The part after the semicolon is for negative values. The sign is decided after rounding:
    // -98765.4321 gives -98.765,432, but -0.0004 rounds to 0,000 and loses its minus. A null gives
    // an empty text, and a string ignores a numeric format.
    const struct {
        Variant value;
        const char *format;
        const char *expected;
    } cases[] = {
        {Variant::fromInt32(0), "#,0;-#,0", "0"},
        {Variant::fromInt32(999), "#,0;-#,0", "999"},
        {Variant::fromInt32(1000), "#,0;-#,0", "1.000"},
        {Variant::fromInt64(-1234567), "#,0;-#,0", "-1.234.567"},
        {Variant::fromDouble(2.5), "#,0;-#,0", "3"}, // rounds half away from zero
        {Variant::fromDouble(-0.4), "#,0;-#,0", "0"}, // no minus on a zero
        {Variant::fromDouble(1234.5), "#,0.000;-#,0.000", "1.234,500"},
        {Variant::fromDouble(-0.0004), "#,0.000;-#,0.000", "0,000"},
        {Variant::fromDouble(-98765.4321), "#,0.000;-#,0.000", "-98.765,432"},
        {Variant::fromCurrency(12.34), "#,0.000;-#,0.000", "12,340"},
        {Variant::null(), "#,0;-#,0", ""},
        {Variant::fromDate(QDate(2026, 3, 7)), "", "07/03/2026"},
        {Variant::fromDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59), Qt::UTC)), "", "31/12/2026"},
        {Variant::fromInt32(123456), "", "123456"}, // no format: no grouping
        {Variant::fromDouble(1.5), "", "1,5"},
        {Variant::fromString(QStringLiteral("texto")), "#,0", "texto"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatValue(c.value, QString::fromLatin1(c.format), FormatSettings::current()), QString::fromUtf8(c.expected))
            << "value " << qPrintable(c.value.toString()) << " format " << c.format;
    }
}

} // namespace
