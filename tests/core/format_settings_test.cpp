/*
 * Checks number and date text under Brazilian settings taken from an explicit QLocale, so the
 * results don't depend on the machine's own locale. Formatting groups thousands, while parsing
 * accepts only the decimal separator and reports unusable text as an empty optional.
 */
#include "core/format_settings.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using r20::FormatSettings;

TEST(FormatSettings, BrazilianSeparatorsAndShortDate)
{
    const FormatSettings pt = FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(pt.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(pt.thousandSeparator, QLatin1Char('.'));

    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    // Rounding comes before sign and grouping: -0.0004 at three decimals becomes zero and loses
    // its minus, and 999.9996 carries to 1000, which then needs a thousands separator.
    const Case cases[] = {
        {1234567.5, 2, "1.234.567,50"}, {-1234.0, 0, "-1.234"}, {0.0004, 3, "0,000"},
        {-0.0004, 3, "0,000"},          {999.9996, 3, "1.000,000"}, {12, 0, "12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pt.formatNumber(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;

    EXPECT_EQ(pt.formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(pt.parseDate(QStringLiteral("31/12/2024")), QDate(2024, 12, 31));
    // The text fits the date pattern, but February has no day 31.
    EXPECT_FALSE(pt.parseDate(QStringLiteral("31/02/2024")).has_value());
}

TEST(FormatSettings, ParseNumberUsesTheDecimalSeparator)
{
    const FormatSettings pt = FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(pt.parseNumber(QStringLiteral("12")), 12.0);
    EXPECT_EQ(pt.parseNumber(QStringLiteral("1,5")), 1.5);
    // The dot is the thousands separator here, and it is refused rather than skipped, which would
    // read 15.
    EXPECT_FALSE(pt.parseNumber(QStringLiteral("1.5")).has_value());
    EXPECT_FALSE(pt.parseNumber(QStringLiteral("")).has_value());
    EXPECT_FALSE(pt.parseNumber(QStringLiteral("abc")).has_value());
}
