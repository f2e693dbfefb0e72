/*
 * Holds one process-wide set of separators and uses it to turn dates and numbers into text and
 * back. The shared object is built from the module's locale the first time current() or
 * setCurrent() reaches it. setCurrent() overwrites it in place, so a reference obtained from
 * current() sees the change. Text that cannot be read gives nullopt, not a guess.
 */
#include "core/format_settings.h"

#include "core/regional_settings.h"

#include <cmath>
#include <QRegularExpression>

namespace r20 {

namespace {
FormatSettings &currentStorage()
{
    static FormatSettings settings = FormatSettings::fromLocale(moduleLocale());
    return settings;
}
} // namespace

QLocale moduleLocale()
{
    return systemRegionalSettings().value_or(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings s;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    // A QChar holds one UTF-16 unit, so an empty or longer separator leaves the member's default
    // in place.
    if (dec.size() == 1) s.decimalSeparator = dec.at(0);
    if (grp.size() == 1) s.thousandSeparator = grp.at(0);
    // Some locales group with a narrow no-break space; a plain one prints the same.
    if (s.thousandSeparator == QChar(0x202F) || s.thousandSeparator == QChar(0x00A0))
        s.thousandSeparator = QLatin1Char(' ');
    return s;
}

const FormatSettings &FormatSettings::current() { return currentStorage(); }

void FormatSettings::setCurrent(const FormatSettings &settings) { currentStorage() = settings; }

QString FormatSettings::shortDatePattern() const
{
    return QStringLiteral("dd") + dateSeparator + QStringLiteral("MM") + dateSeparator + QStringLiteral("yyyy");
}

QString FormatSettings::formatDate(const QDate &date) const
{
    if (!date.isValid()) return {};
    return date.toString(shortDatePattern());
}

QString FormatSettings::formatDateTime(const QDateTime &dt) const
{
    if (!dt.isValid()) return {};
    return formatDate(dt.date()) + QLatin1Char(' ')
        + dt.time().toString(QStringLiteral("HH") + timeSeparator + QStringLiteral("mm") + timeSeparator + QStringLiteral("ss"));
}

std::optional<QDate> FormatSettings::parseDate(const QString &text) const
{
    const QStringList parts = text.trimmed().split(dateSeparator);
    if (parts.size() != 3) return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY) return std::nullopt;
    const QDate date(y, m, d);
    // Three readable numbers may still be no date: 31/02/2024 gets this far and is turned down
    // here.
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString FormatSettings::formatNumber(double value, int decimals, bool grouped) const
{
    if (!std::isfinite(value)) return QString::number(value);
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    // The sign depends on the rounded digits: -0.004 with two decimals gives "0.00", which has no
    // digit from 1 to 9, so it prints without a minus.
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString intPart = digits, fracPart;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    if (grouped) {
        // Works from the right so that an insertion does not shift the positions still to come:
        // "1234567" gets separators at 4 and then at 1, giving 1,234,567 with a comma.
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, thousandSeparator);
    }
    QString out = negative ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty()) out += decimalSeparator + fracPart;
    return out;
}

std::optional<double> FormatSettings::parseNumber(const QString &text) const
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (decimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return std::nullopt;
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace r20
