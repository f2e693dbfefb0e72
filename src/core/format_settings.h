#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace r20 {

// The locale the whole module formats and speaks by: the system's, except that
// a process without regional settings (the C or POSIX locale) gets Brazilian
// Portuguese, the plants' own.
QLocale moduleLocale();

// The module's format settings: the short date is always dd/mm/yyyy; the
// decimal and thousands separators come from the user's locale.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');

    static FormatSettings fromLocale(const QLocale &locale);

    // The settings in force; initialised from moduleLocale() on first use.
    static const FormatSettings &current();
    static void setCurrent(const FormatSettings &settings);

    QString shortDatePattern() const; // "dd/MM/yyyy" with the date separator

    QString formatDate(const QDate &date) const;
    QString formatDateTime(const QDateTime &dt) const; // dd/mm/yyyy hh:mm:ss
    std::optional<QDate> parseDate(const QString &text) const;

    // "#,0" style: grouped integer part, `decimals` fixed decimals.
    QString formatNumber(double value, int decimals, bool grouped = true) const;
    // Plain number with the decimal separator (no grouping); nullopt when unreadable.
    std::optional<double> parseNumber(const QString &text) const;
};

} // namespace r20
