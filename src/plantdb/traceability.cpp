/*
 * Converts traceability codes between their stored and printed forms. The two Variant functions at
 * the end are the database's way in: they turn loosely typed arguments into numbers and dates,
 * call the plain formatting functions, and map an empty result to NULL.
 */
#include "plantdb/traceability.h"

#include <cmath>

namespace r20::plantdb {

namespace {

// A whole number from a database value (integer, integral real or digits text).
std::optional<qint64> wholeNumber(const Variant &v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.type()) {
    case VariantType::Double:
    case VariantType::Single:
    case VariantType::Currency: {
        const double d = v.toDouble();
        // Fractions are refused, not rounded: 2971.0 gives 2971 and 2971.5 gives nothing. Up to
        // 1e15 a double still holds every whole number exactly, so the cast loses nothing.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15)
            return std::nullopt;
        return qint64(d);
    }
    default:
        if (v.isText()) {
            bool ok = false;
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(n) : std::nullopt;
        }
        if (v.isNumeric())
            return v.toInt64();
        return std::nullopt;
    }
}

std::optional<QDate> dateOf(const Variant &v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.type() == VariantType::Date) {
        const QDate d = v.toDateTime().date();
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (!v.isText())
        return std::nullopt;
    // Dates cross the database as "YYYY-MM-DD HH:MM:SS"; the time plays no part.
    const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The width is a minimum and nothing is cut: 33 at width 4 gives "0033", 12345 stays "12345".
QString padded(qint64 n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

} // namespace

QString formatTraceabilityCode(qint64 company, qint64 sif, const QDate &slaughterDate)
{
    if (company < 0 || sif < 0 || !slaughterDate.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(padded(sif, 4), slaughterDate.toString(QStringLiteral("ddMMyy")), padded(company, 2));
}

// The SIF is not padded here. reformatTraceabilityCode can still split the code because the date
// part of a valid date always takes the last six digits.
QString storedTraceabilityCode(qint64 sif, const QDate &slaughterDate)
{
    return QString::number(sif) + slaughterDate.toString(QStringLiteral("ddMMyy"));
}

QString reformatTraceabilityCode(qint64 company, const QString &stored)
{
    const QString code = stored.trimmed();
    // Seven is one SIF digit plus the six of the date, so the SIF part cannot be empty. For
    // company 3, "12150324" splits into 12 and 150324 and prints as "0012-150324-03".
    bool digits = code.size() >= 7;
    for (QChar c : code)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits || company < 0)
        return code;
    const QString date = code.right(6);
    const QString sif = code.left(code.size() - 6);
    return QStringLiteral("%1-%2-%3").arg(padded(sif.toLongLong(), 4), date, padded(company, 2));
}

Variant formataCodRastreabilidade(std::span<const Variant> args)
{
    if (args.size() != 3)
        return Variant::null();
    const auto company = wholeNumber(args[0]);
    const auto sif = wholeNumber(args[1]);
    const auto date = dateOf(args[2]);
    if (!company || !sif || !date)
        return Variant::null();
    const QString code = formatTraceabilityCode(*company, *sif, *date);
    return code.isEmpty() ? Variant::null() : Variant::fromString(code);
}

// A negative company does not give NULL here, unlike in formataCodRastreabilidade: the stored text
// comes back trimmed. Blank text does give NULL.
Variant reformataCodRastreabilidade(std::span<const Variant> args)
{
    if (args.size() != 2 || args[1].isNull())
        return Variant::null();
    const auto company = wholeNumber(args[0]);
    if (!company)
        return Variant::null();
    const QString code = reformatTraceabilityCode(*company, args[1].toString());
    return code.isEmpty() ? Variant::null() : Variant::fromString(code);
}

} // namespace r20::plantdb
