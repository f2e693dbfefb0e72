/*
 * Computes the r20_* SQL functions that the translator writes into SQLite text, following Oracle's
 * rules for NULL, numbers, dates and text. Each function takes its arguments as a span of
 * Variants, returns one Variant and reports a failure by throwing DbError with an ORA code. The
 * usual path is to check the argument count, return NULL for NULL input, convert with toNumber,
 * toText or toDate, compute, and wrap the result with numberVariant, textVariant or dateVariant.
 * Dates travel between functions as canonical text, so the readers try that form first. The
 * functions share no mutable state, and the table at the end binds them to their SQL names.
 */
#include "sql/functions.h"

#include "core/error.h"
#include "sql/oracle_format.h"

#include <cmath>
#include <limits>

namespace r20::sql {

namespace {

using oracle::Number;

// The code goes into the error twice, as its own field and at the head of the message, e.g.
// "ORA-01476: o divisor é igual a zero".
[[noreturn]] void raise(const char *code, const QString &text)
{
    const QString c = QString::fromLatin1(code);
    throw DbError(c, c + QStringLiteral(": ") + text);
}

// For messages that already begin with their code: the first nine characters, "ORA-" and five
// digits, become the code field.
[[noreturn]] void raiseOra(const QString &full)
{
    throw DbError(full.left(9), full);
}

// Both bounds are inclusive. Callers run this first, because they index args afterwards.
void checkArgs(std::span<const Variant> args, std::size_t min, std::size_t max)
{
    if (args.size() < min || args.size() > max)
        raise("ORA-00909", QStringLiteral("número inválido de argumentos"));
}

// Empty text counts as NULL here too, so a '' arriving from a bind or a column behaves like the
// literal.
bool isNull(const Variant &v) { return v.isNull() || (v.isText() && v.toString().isEmpty()); }

// A value as an Oracle number: text is read as TO_NUMBER reads it.
Number toNumber(const Variant &v)
{
    // Integers fill both fields: i keeps every digit, while d serves zero tests and mixed
    // arithmetic. Above 2^53 only i is exact: 9007199254740993 has no double of its own.
    if (v.isIntegral()) {
        Number n;
        n.integral = true;
        n.i = v.toInt64();
        n.d = double(n.i);
        return n;
    }
    if (v.isNumeric()) {
        Number n;
        n.d = v.toDouble();
        return n;
    }
    if (v.isText()) {
        if (auto n = oracle::parseNumber(v.toString()))
            return *n;
    }
    // Text that does not parse ends here, so callers rule out NULL and '' before converting.
    raise("ORA-01722", QStringLiteral("número inválido"));
}

Variant numberVariant(const Number &n) { return n.integral ? Variant::fromInt64(n.i) : Variant::fromDouble(n.d); }

// Whole doubles that fit come back as integers, as Oracle's NUMBER does not tell them apart.
Variant numberVariant(double d)
{
    // The bound lies just under 2^53 (9007199254740992), where whole doubles are still exact and
    // the cast loses nothing. 3.0 comes back as integer 3, while 2.5 and infinities stay doubles.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return Variant::fromInt64(qint64(d));
    return Variant::fromDouble(d);
}

QString numberText(const Number &n) { return n.integral ? oracle::numberText(n.i) : oracle::numberText(n.d); }

// A value as Oracle text: numbers written as Oracle writes them.
QString toText(const Variant &v)
{
    if (v.isNumeric())
        return numberText(toNumber(v));
    return v.toString();
}

// A result that comes out empty is NULL, e.g. trimming a text made only of spaces.
Variant textVariant(const QString &s) { return s.isEmpty() ? Variant::null() : Variant::fromString(s); }

QDateTime toDate(const Variant &v)
{
    if (v.isText()) {
        // Canonical text goes first because dateVariant produces it: a nested call's date is then
        // read the same way whatever the session format is.
        const QString s = v.toString();
        if (auto d = oracle::parseCanonicalDate(s))
            return *d;
        const auto session = *oracle::parseDateFormat(oracle::sessionDateFormat());
        QString error;
        if (auto d = oracle::parseDate(s, session, &error))
            return *d;
        raiseOra(error);
    }
    if (v.type() == VariantType::Date)
        return v.toDateTime();
    raise("ORA-00932", QStringLiteral("tipos de dados inconsistentes: esperava DATE, obteve NUMBER"));
}

Variant dateVariant(const QDateTime &d) { return Variant::fromString(oracle::canonicalDate(d)); }

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
int toInt(const Variant &v) { return int(std::trunc(toNumber(v).d)); }

// --- the functions -------------------------------------------------------

Variant concat(std::span<const Variant> args)
{
    // NULL arguments are skipped instead of making the result NULL: 'a', NULL, 5 gives 'a5'. Only
    // when nothing is left does the result become NULL.
    QString out;
    for (const Variant &a : args)
        if (!isNull(a))
            out += toText(a);
    return textVariant(out);
}

Variant divide(std::span<const Variant> args)
{
    checkArgs(args, 2, 2);
    // Tested before the divisor, so NULL / 0 is NULL and not ORA-01476.
    if (isNull(args[0]) || isNull(args[1]))
        return Variant::null();
    const Number a = toNumber(args[0]), b = toNumber(args[1]);
    if (b.d == 0)
        raise("ORA-01476", QStringLiteral("o divisor é igual a zero"));
    // An exact integer quotient stays an integer (6 / 3 gives 2); 7 / 2 goes on to the double
    // division and gives 3.5. The smallest qint64 divided by -1 is kept out because both / and %
    // would overflow.
    if (a.integral && b.integral && b.i != 0 && !(a.i == std::numeric_limits<qint64>::min() && b.i == -1) && a.i % b.i == 0)
        return Variant::fromInt64(a.i / b.i);
    return Variant::fromDouble(a.d / b.d);
}

Variant toNumberFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 1);
    if (isNull(args[0]))
        return Variant::null();
    return numberVariant(toNumber(args[0]));
}

Variant toCharFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    const Variant &v = args[0];
    if (args.size() == 1)
        return textVariant(toText(v));
    const QString fmt = args[1].toString();
    // The value's content chooses the kind of format: canonical date text takes a date format,
    // anything else is read as a number and takes a number format.
    if (v.isText()) {
        if (auto d = oracle::parseCanonicalDate(v.toString())) {
            QString error;
            const auto f = oracle::parseDateFormat(fmt, &error);
            if (!f)
                raise("ORA-01821", QStringLiteral("formato de data não reconhecido: ") + error);
            return textVariant(oracle::formatDate(*d, *f));
        }
    }
    QString error;
    const auto f = oracle::parseNumberFormat(fmt, &error);
    if (!f)
        raise("ORA-01481", QStringLiteral("modelo de formato de número inválido: ") + error);
    return textVariant(oracle::formatNumber(toNumber(v).d, *f));
}

// Unlike toCharFn, this treats the argument as a date from the start: other text is read in the
// session format, and a number raises ORA-00932.
Variant toCharDate(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    const QDateTime d = toDate(args[0]);
    const QString fmt = args.size() == 2 ? args[1].toString() : oracle::sessionDateFormat();
    QString error;
    const auto f = oracle::parseDateFormat(fmt, &error);
    if (!f)
        raise("ORA-01821", QStringLiteral("formato de data não reconhecido: ") + error);
    return textVariant(oracle::formatDate(d, *f));
}

Variant toDateFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    const QString fmt = args.size() == 2 ? args[1].toString() : oracle::sessionDateFormat();
    QString error;
    const auto f = oracle::parseDateFormat(fmt, &error);
    if (!f)
        raise("ORA-01821", QStringLiteral("formato de data não reconhecido: ") + error);
    // The input goes through toText, so a number can be read by its digits, e.g. 20240131 with a
    // year-month-day format.
    const auto d = oracle::parseDate(toText(args[0]), *f, &error);
    if (!d)
        raiseOra(error);
    return dateVariant(*d);
}

// Rewrites a date in canonical form, so that text typed in the session format and a date computed
// by another function are spelled alike.
Variant asDate(std::span<const Variant> args)
{
    checkArgs(args, 1, 1);
    if (isNull(args[0]))
        return Variant::null();
    return dateVariant(toDate(args[0]));
}

// Units other than Month and Year keep the day and lose only the time. 15 March 14:30 becomes 1
// March 00:00 by Month and 1 January 00:00 by Year.
QDateTime truncDate(const QDateTime &d, oracle::TruncUnit unit)
{
    QDate day = d.date();
    if (unit == oracle::TruncUnit::Month)
        day = QDate(day.year(), day.month(), 1);
    else if (unit == oracle::TruncUnit::Year)
        day = QDate(day.year(), 1, 1);
    // UTC has no daylight saving changes, so midnight exists on every day.
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

oracle::TruncUnit truncUnit(std::span<const Variant> args)
{
    if (args.size() < 2)
        return oracle::TruncUnit::Day;
    const auto u = oracle::parseTruncUnit(args[1].toString());
    if (!u)
        raise("ORA-01898", QStringLiteral("especificadores de precisão demais"));
    return *u;
}

Variant truncDateFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    return dateVariant(truncDate(toDate(args[0]), truncUnit(args)));
}

// TRUNC of a value whose type the translator could not see (a bind): a date
// text is a date, anything else a number.
Variant truncFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    // The second argument changes meaning with the first: a unit for a date, a number of decimal
    // places otherwise. It can only be read after this test.
    if (args[0].isText()) {
        if (auto d = oracle::parseCanonicalDate(args[0].toString()))
            return dateVariant(truncDate(*d, truncUnit(args)));
    }
    const Number n = toNumber(args[0]);
    const int places = args.size() == 2 ? toInt(args[1]) : 0;
    // An integer has no decimals to cut, and returning i avoids rounding through a double.
    // Negative places can still change it, so they go on.
    if (n.integral && places >= 0)
        return Variant::fromInt64(n.i);
    return numberVariant(oracle::truncDecimal(n.d, places));
}

Variant roundFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 2);
    if (isNull(args[0]) || (args.size() == 2 && isNull(args[1])))
        return Variant::null();
    const Number n = toNumber(args[0]);
    const int places = args.size() == 2 ? toInt(args[1]) : 0;
    if (n.integral && places >= 0)
        return Variant::fromInt64(n.i);
    const double r = oracle::roundDecimal(n.d, places);
    // With places at or below zero the result is whole and may return as an integer. With positive
    // places it stays a double even if it comes out whole, as 2.04 to one place does.
    return places <= 0 ? numberVariant(r) : Variant::fromDouble(r);
}

Variant pad(std::span<const Variant> args, bool left)
{
    checkArgs(args, 2, 3);
    // This also stops an empty fill text, with which the padding loop below would never end.
    for (const Variant &a : args)
        if (isNull(a))
            return Variant::null();
    const QString s = toText(args[0]);
    const double width = toNumber(args[1]).d;
    if (width < 1)
        return Variant::null();
    // Clamped while still a double, since a width such as 1e12 does not fit an int.
    const int n = int(std::min(width, 32767.0));
    const QString fill = args.size() == 3 ? toText(args[2]) : QStringLiteral(" ");
    // Text that is too long loses its right end on both sides' versions: width 4 turns 'abcdef'
    // into 'abcd' for lpad and rpad alike.
    if (s.size() >= n)
        return textVariant(s.left(n));
    QString padding;
    // Whole copies of the fill are added, then the excess is cut. For '7', width 4 and fill 'ab',
    // three characters are needed: 'abab' is cut to 'aba', and lpad gives 'aba7'.
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    return textVariant(left ? padding + s : s + padding);
}

Variant lpad(std::span<const Variant> args) { return pad(args, true); }
Variant rpad(std::span<const Variant> args) { return pad(args, false); }

Variant replaceFn(std::span<const Variant> args)
{
    checkArgs(args, 2, 3);
    if (isNull(args[0]))
        return Variant::null();
    QString s = toText(args[0]);
    // A NULL search text leaves the value as it is, and a NULL replacement deletes the matches.
    // Neither makes the result NULL.
    if (isNull(args[1]))
        return textVariant(s);
    const QString with = args.size() == 3 && !isNull(args[2]) ? toText(args[2]) : QString();
    return textVariant(s.replace(toText(args[1]), with));
}

Variant upperFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 1);
    return isNull(args[0]) ? Variant::null() : textVariant(toText(args[0]).toUpper());
}

Variant lowerFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 1);
    return isNull(args[0]) ? Variant::null() : textVariant(toText(args[0]).toLower());
}

Variant substrFn(std::span<const Variant> args)
{
    checkArgs(args, 2, 3);
    for (const Variant &a : args)
        if (isNull(a))
            return Variant::null();
    const QString s = toText(args[0]);
    int start = toInt(args[1]);
    if (start == 0)
        start = 1;
    // Negative positions count from the end: for 'abcdef', -2 becomes 6 - 2 + 1 = 5 and selects
    // 'ef'. With -9 the start is -2, which the next test turns into NULL.
    if (start < 0)
        start = int(s.size()) + start + 1;
    if (start < 1 || start > s.size())
        return Variant::null();
    if (args.size() == 3) {
        const double len = std::trunc(toNumber(args[2]).d);
        if (len < 1)
            return Variant::null();
        // The length is capped by the text's size before the cast, so a huge value cannot
        // overflow; mid stops at the end of the text.
        return textVariant(s.mid(start - 1, qsizetype(std::min(len, double(s.size())))));
    }
    return textVariant(s.mid(start - 1));
}

Variant lengthFn(std::span<const Variant> args)
{
    checkArgs(args, 1, 1);
    if (isNull(args[0]))
        return Variant::null();
    // Counts the UTF-16 units of the written form, the same units substrFn uses for positions. The
    // number 120 has length 3.
    return Variant::fromInt64(toText(args[0]).size());
}

Variant trimSide(std::span<const Variant> args, bool leading, bool trailing)
{
    checkArgs(args, 1, 2);
    for (const Variant &a : args)
        if (isNull(a))
            return Variant::null();
    const QString s = toText(args[0]);
    // The second argument is a set of characters, not a prefix: trimming 'xyxab' on the left with
    // 'xy' removes x, y and x, and gives 'ab'.
    const QString set = args.size() == 2 ? toText(args[1]) : QStringLiteral(" ");
    int from = 0, to = int(s.size());
    if (leading)
        while (from < to && set.contains(s[from]))
            ++from;
    // Stopping at from keeps the range from turning negative when the leading pass has already
    // consumed everything.
    if (trailing)
        while (to > from && set.contains(s[to - 1]))
            --to;
    return textVariant(s.mid(from, to - from));
}

Variant trimFn(std::span<const Variant> args) { return trimSide(args, true, true); }
Variant ltrimFn(std::span<const Variant> args) { return trimSide(args, true, false); }
Variant rtrimFn(std::span<const Variant> args) { return trimSide(args, false, true); }

Variant modFn(std::span<const Variant> args)
{
    checkArgs(args, 2, 2);
    if (isNull(args[0]) || isNull(args[1]))
        return Variant::null();
    const Number a = toNumber(args[0]), b = toNumber(args[1]);
    // Oracle's MOD by zero returns the dividend instead of raising an error.
    if (b.d == 0)
        return numberVariant(a);
    // The remainder takes the dividend's sign: -7 and 3 give -1. A divisor of -1 is left to the
    // next branch, whose answer is 0, because the smallest qint64 % -1 would overflow.
    if (a.integral && b.integral && b.i != -1)
        return Variant::fromInt64(a.i % b.i);
    if (a.integral && b.integral)
        return Variant::fromInt64(0);
    return numberVariant(std::fmod(a.d, b.d));
}

// The names must match those the translator emits. Entries with -1 accept more than one argument
// count and check it themselves with checkArgs, except r20_concat, which takes any number.
const ScalarFunction kFunctions[] = {
    {"r20_concat", -1, true, concat},
    {"r20_div", 2, true, divide},
    {"r20_to_number", 1, true, toNumberFn},
    {"r20_to_char", -1, true, toCharFn},
    {"r20_to_char_date", -1, true, toCharDate},
    {"r20_to_date", -1, true, toDateFn},
    {"r20_as_date", 1, true, asDate},
    {"r20_trunc_date", -1, true, truncDateFn},
    {"r20_trunc", -1, true, truncFn},
    {"r20_round", -1, true, roundFn},
    {"r20_lpad", -1, true, lpad},
    {"r20_rpad", -1, true, rpad},
    {"r20_replace", -1, true, replaceFn},
    {"r20_upper", 1, true, upperFn},
    {"r20_lower", 1, true, lowerFn},
    {"r20_substr", -1, true, substrFn},
    {"r20_length", 1, true, lengthFn},
    {"r20_trim", -1, true, trimFn},
    {"r20_ltrim", -1, true, ltrimFn},
    {"r20_rtrim", -1, true, rtrimFn},
    {"r20_mod", 2, true, modFn},
};

} // namespace

// The span points into a static table, so callers may keep it for the life of the program.
std::span<const ScalarFunction> scalarFunctions() { return kFunctions; }

} // namespace r20::sql
