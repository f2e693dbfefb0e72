/*
 * Formats a number by reading the display format into decimals, grouping and literal text,
 * rounding the magnitude to digits, and putting the positive or negative literals around them.
 * ValueFormatter::value() picks the route by the variant's type and hands most numbers to
 * number(), which reuses the last parsed format when the same one comes again. The sign is carried
 * by the literals alone, so the digit code works on absolute values.
 */
#include "engine/value_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace r20::engine {

namespace {

// Everything from the first to the last of the characters # 0 , . is the number pattern; the rest
// is literal. "R$ #,0.00" gives the prefix "R$ ", grouping and two decimals.
void parseSection(const QString &s, int &decimals, bool &grouped, QString &prefix, QString &suffix)
{
    decimals = 0;
    grouped = false;
    prefix.clear();
    suffix.clear();
    int first = -1, last = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // With no pattern characters the whole section becomes the prefix, and the number still
    // follows it with no decimals.
    if (first < 0) {
        prefix = s;
        return;
    }
    prefix = s.left(first);
    suffix = s.mid(last + 1);
    const QString core = s.mid(first, last - first + 1);
    grouped = core.contains(QLatin1Char(','));
    const int dot = int(core.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        for (int i = dot + 1; i < core.size(); ++i) {
            if (core.at(i) == QLatin1Char('0') || core.at(i) == QLatin1Char('#'))
                ++decimals;
        }
    }
}

ValueFormatter::NumberFormat parseFormat(const QString &format)
{
    ValueFormatter::NumberFormat f;
    const QStringList sections = format.split(QLatin1Char(';'));
    parseSection(sections.value(0), f.decimals, f.grouped, f.prefix, f.suffix);
    if (sections.size() > 1) {
        // Only the literals of the negative section are used; its decimals and grouping are
        // dropped in favour of the first section's. With "0;(0)", -5 prints as "(5)".
        int d;
        bool g;
        parseSection(sections.at(1), d, g, f.negPrefix, f.negSuffix);
    } else {
        // With a single section the minus goes before the prefix: -5 in "R$ 0" prints as "-R$ 5".
        f.negPrefix = QStringLiteral("-") + f.prefix;
        f.negSuffix = f.suffix;
    }
    return f;
}

QString groupedNumber(double value, int decimals, bool grouped, const FormatSettings &fs)
{
    char buf[64];
    int len = 0;
    static const double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // More than nine decimals is beyond the table, so the huge value forces the snprintf branch.
    const double scaled = decimals >= 0 && decimals <= 9 ? std::fabs(value) * pow10[decimals] : 1e300;
    // Below this bound, just under 2^53, a double can hold every whole number exactly, so the
    // digits can be taken from an integer.
    if (scaled < 9e15) {
        // Halves round away from zero, as printed reports have always done.
        auto n = static_cast<unsigned long long>(std::llround(scaled));
        char digits[32];
        int nd = 0;
        do {
            digits[nd++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        // Pads until there is a digit before the point. For 0.05 with two decimals n is 5, and two
        // zeros are added to give "0.05".
        while (nd <= decimals)
            digits[nd++] = '0';
        for (int i = nd - 1; i >= 0; --i) {
            buf[len++] = digits[i];
            if (i == decimals && decimals > 0)
                buf[len++] = '.';
        }
    } else {
        len = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
        // snprintf returns the length it needed, so a result of 64 or more means the buffer was
        // too short; the plain form is used then.
        if (len <= 0 || len >= int(sizeof buf))
            return QString::number(value);
    }
    const char *dot = static_cast<const char *>(std::memchr(buf, '.', std::size_t(len)));
    const int intLen = dot ? int(dot - buf) : len;
    QString out;
    out.reserve(len + intLen / 3 + 1);
    for (int i = 0; i < intLen; ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 gets one after
        // the 1 and one after the 4.
        if (grouped && i > 0 && (intLen - i) % 3 == 0)
            out += fs.thousandSeparator;
        out += QLatin1Char(buf[i]);
    }
    if (dot) {
        out += fs.decimalSeparator;
        out += QLatin1String(dot + 1, len - intLen - 1);
    }
    return out;
}

bool isZeroText(const QString &digits)
{
    for (const QChar c : digits) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

ValueFormatter::ValueFormatter(const FormatSettings &settings) : m_settings(settings) {}

QString ValueFormatter::number(double value, const QString &displayFormat)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (displayFormat.isEmpty()) {
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
        QString s = QString::number(value, 'g', 15);
        s.replace(QLatin1Char('.'), m_settings.decimalSeparator);
        return s;
    }
    // Formats repeat endlessly within a run; keep the last one parsed.
    if (!m_hasLast || displayFormat != m_lastFormat) {
        m_lastParsed = parseFormat(displayFormat);
        m_lastFormat = displayFormat;
        m_hasLast = true;
    }
    const NumberFormat &f = m_lastParsed;
    const QString digits = groupedNumber(value, f.decimals, f.grouped, m_settings);
    // A value that rounds to zero prints without its minus sign.
    if (value < 0 && !isZeroText(digits))
        return f.negPrefix + digits + f.negSuffix;
    return f.prefix + digits + f.suffix;
}

QString ValueFormatter::value(const Variant &value, const QString &displayFormat)
{
    if (value.isNull())
        return {};
    if (value.type() == VariantType::Date)
        return date(value.toDateTime().date());
    if (value.isNumeric()) {
        if (!displayFormat.isEmpty() || !value.isIntegral())
            return number(value.toDouble(), displayFormat);
        // Whole numbers without a format skip the double, which would cut them to fifteen
        // significant digits.
        return QString::number(value.toInt64());
    }
    return value.toString();
}

QString ValueFormatter::date(const QDate &date) const
{
    return m_settings.formatDate(date);
}

QString formatNumber(double value, const QString &displayFormat, const FormatSettings &settings)
{
    // The format is parsed again on each such call; a loop over many values should keep one
    // ValueFormatter.
    return ValueFormatter(settings).number(value, displayFormat);
}

QString formatValue(const Variant &value, const QString &displayFormat, const FormatSettings &settings)
{
    return ValueFormatter(settings).value(value, displayFormat);
}

} // namespace r20::engine
