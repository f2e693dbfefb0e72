/*
 * Converts numbers and dates to and from text under Oracle-style format masks. Number work goes
 * through decimal digit strings: plainDigits splits a double into integer and fraction digits,
 * scaleDigits rounds or cuts them, and the public rounding and formatting functions build on both.
 * Date masks are first parsed into a list of elements, which formatDate then writes out and
 * parseDate reads against input text. Failures come back as an empty optional, with a message
 * through an optional out-pointer where the function takes one. The session date format is the
 * only mutable shared state, held per thread and changed through a scoped guard.
 */
#include "sql/oracle_format.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace r20::sql::oracle {

// Writes the 19-character form that parseCanonicalDate reads back. An invalid date gives an empty
// string.
QString canonicalDate(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Accepts exactly 19 characters, or 10 for a date alone, which then means midnight. The length
// test comes first because the fixed index accesses below rely on it.
std::optional<QDateTime> parseCanonicalDate(const QString &text)
{
    // Fixed layout: checked by hand, it is on every date comparison's path.
    const QString t = text;
    if (t.size() != 19 && t.size() != 10)
        return std::nullopt;
    // Returns -1 if a non-digit turns up, so all the fields can be checked together once they are
    // read.
    auto num = [&](int from, int len) -> int {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = t[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    if (t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return std::nullopt;
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
    int h = 0, mi = 0, s = 0;
    if (t.size() == 19) {
        if (t[10] != QLatin1Char(' ') || t[13] != QLatin1Char(':') || t[16] != QLatin1Char(':'))
            return std::nullopt;
        h = num(11, 2);
        mi = num(14, 2);
        s = num(17, 2);
    }
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // QDate and QTime do the range checks: 2023-02-30 or a second of 60 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // UTC has no daylight-saving gaps, so every valid wall-clock time survives unchanged.
    return QDateTime(date, time, Qt::UTC);
}

namespace {

// Plain decimal digits of |v| with at most 15 significant digits: {integer digits, fraction digits}.
std::pair<QString, QString> plainDigits(double v)
{
    v = std::fabs(v);
    if (v == 0)
        return {QString(), QString()};
    // Fourteen decimals plus the leading digit make 15 significant digits, which hides binary
    // noise: 0.1 + 0.2 becomes 3.00000000000000e-01 and so ".3".
    QString s = QString::number(v, 'e', 14); // d.dddddddddddddde±x
    const qsizetype ePos = s.indexOf(QLatin1Char('e'));
    QString mantissa = s.left(ePos);
    const int exponent = s.mid(ePos + 1).toInt();
    mantissa.remove(QLatin1Char('.'));
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    // value = 0.mantissa * 10^(exponent+1)
    const int intLen = exponent + 1;
    QString intPart, fracPart;
    if (intLen <= 0) {
        fracPart = QString(-intLen, QLatin1Char('0')) + mantissa;
    } else if (intLen >= mantissa.size()) {
        intPart = mantissa + QString(intLen - mantissa.size(), QLatin1Char('0'));
    } else {
        intPart = mantissa.left(intLen);
        fracPart = mantissa.mid(intLen);
    }
    while (fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    return {intPart, fracPart};
}

// Adds one unit in the last place of a digit string; returns the carry-extended string.
QString incrementDigits(QString digits)
{
    int i = int(digits.size()) - 1;
    while (i >= 0) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

// Rounds (or truncates) |v| to `places` decimals on its decimal digits.
std::pair<QString, QString> scaleDigits(double v, int places, bool round)
{
    auto [ip, fp] = plainDigits(v);
    if (places >= 0) {
        // Nothing to cut. This also guarantees that fp[places] below exists.
        if (fp.size() <= places)
            return {ip, fp};
        const bool up = round && fp[places] >= QLatin1Char('5');
        if (up) {
            // Both parts are joined so that a carry can cross the point: 9.96 at 1 place gives
            // "99", which increments to "100"; the extra digit raises intLen to 2 and the split is
            // "10" and "0".
            QString kept = ip + fp.left(places);
            int intLen = int(ip.size());
            if (intLen == 0) {
                kept.prepend(QLatin1Char('0'));
                intLen = 1;
            }
            const QString inc = incrementDigits(kept);
            if (inc.size() > kept.size())
                ++intLen;
            QString i2 = inc.left(intLen), f2 = inc.mid(intLen);
            while (f2.endsWith(QLatin1Char('0')))
                f2.chop(1);
            // Removes the zero put in front of an empty integer part: 0.05 at 1 place goes "00",
            // "01", then {"", "1"}.
            while (i2.startsWith(QLatin1Char('0')))
                i2.remove(0, 1);
            return {i2, f2};
        }
        QString f2 = fp.left(places);
        while (f2.endsWith(QLatin1Char('0')))
            f2.chop(1);
        return {ip, f2};
    }
    // The fraction plays no part from here on. With places -2, 1250 keeps "12", the first dropped
    // digit is 5, and "13" padded with two zeros gives 1300.
    const int drop = -places;
    if (ip.size() < drop) {
        const bool up = round && ip.size() == drop && !ip.isEmpty() && ip[0] >= QLatin1Char('5');
        if (up)
            return {QLatin1Char('1') + QString(drop, QLatin1Char('0')), QString()};
        return {QString(), QString()};
    }
    QString kept = ip.left(ip.size() - drop);
    const bool up = round && ip[ip.size() - drop] >= QLatin1Char('5');
    // kept is empty when all the digits are dropped: 50 at -2 places rounds up from "0" to "1" and
    // ends as 100, while 49 falls through to zero.
    if (up)
        kept = incrementDigits(kept.isEmpty() ? QStringLiteral("0") : kept);
    if (kept.isEmpty() || kept == QLatin1String("0"))
        return {QString(), QString()};
    return {kept + QString(drop, QLatin1Char('0')), QString()};
}

// Rebuilds the double from the digit pair; an empty integer part needs a "0" to stand before the
// point.
double digitsToDouble(bool negative, const QString &ip, const QString &fp)
{
    QString s = (ip.isEmpty() ? QStringLiteral("0") : ip);
    if (!fp.isEmpty())
        s += QLatin1Char('.') + fp;
    const double r = s.toDouble();
    return negative ? -r : r;
}

} // namespace

QString numberText(qint64 v) { return QString::number(v); }

// No zero is written before the point, so 0.5 gives ".5" and -0.25 gives "-.25". At most 15
// significant digits appear, unlike the integer overload, which is exact.
QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("Nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    auto [ip, fp] = plainDigits(v);
    if (ip.isEmpty() && fp.isEmpty())
        return QStringLiteral("0");
    QString s = ip;
    if (!fp.isEmpty())
        s += QLatin1Char('.') + fp;
    return v < 0 ? QLatin1Char('-') + s : s;
}

// Takes surrounding blanks, a sign, a bare leading or trailing point and an exponent; other text,
// including empty text, gives no value.
std::optional<Number> parseNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Number n;
    const QString body = m.captured(2);
    // Plain integers stay exact in i, which a double could not promise beyond 2^53. One too large
    // for qint64 falls through to the double path, as do "42.0" and "1e3".
    if (m.captured(3).isEmpty() && !body.contains(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 i = (m.captured(1) + body).toLongLong(&ok);
        if (ok) {
            n.integral = true;
            n.i = i;
            n.d = double(i);
            return n;
        }
    }
    bool ok = false;
    n.d = (m.captured(1) + body + m.captured(3)).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// Halves go away from zero, since only the magnitude is rounded and the sign is put back: -2.5 at
// 0 places gives -3. NaN and infinities return as they came, because they have no digits to scale.
double roundDecimal(double v, int places)
{
    if (!std::isfinite(v))
        return v;
    auto [ip, fp] = scaleDigits(v, places, true);
    return digitsToDouble(v < 0, ip, fp);
}

// Cuts toward zero: -2.7 at 0 places gives -2.
double truncDecimal(double v, int places)
{
    if (!std::isfinite(v))
        return v;
    auto [ip, fp] = scaleDigits(v, places, false);
    return digitsToDouble(v < 0, ip, fp);
}

// Accepts 9, 0, one point and commas before the point. The commas stay in integerPart, since
// formatNumber needs their positions. The error pointer may be null.
std::optional<NumberFormat> parseNumberFormat(const QString &format, QString *error)
{
    NumberFormat f;
    QString s = format;
    if (s.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        f.fillMode = true;
        s = s.mid(2);
    }
    // Measured after FM is removed and counts commas and the point, so "9,999.99" has width 8.
    f.width = int(s.size());
    for (const QChar c : s) {
        if (c == QLatin1Char('.')) {
            if (f.hasPoint) {
                if (error)
                    *error = QStringLiteral("dois pontos decimais no formato numérico '%1'").arg(format);
                return std::nullopt;
            }
            f.hasPoint = true;
        } else if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            (f.hasPoint ? f.decimalPart : f.integerPart) += c;
        } else if (c == QLatin1Char(',') && !f.hasPoint) {
            f.integerPart += c;
        } else {
            if (error)
                *error = QStringLiteral("o elemento '%1' do formato numérico '%2' não é suportado").arg(c).arg(format);
            return std::nullopt;
        }
    }
    if (f.integerPart.isEmpty() && f.decimalPart.isEmpty()) {
        if (error)
            *error = QStringLiteral("o formato numérico '%1' não tem dígito").arg(format);
        return std::nullopt;
    }
    return f;
}

// Under "9,999.99", 1234.5 rounds to itself, splits into "1234" and "50", gains its comma and is
// padded to nine columns: " 1,234.50".
QString formatNumber(double v, const NumberFormat &f)
{
    const int decimals = int(f.decimalPart.size());
    // Rounding must come before the size check, as a carry can add a digit: 99.96 under "99.9"
    // becomes 100, no longer fits two slots and prints "#####".
    const double r = roundDecimal(v, decimals);
    auto [ip, fp] = plainDigits(r);
    fp = fp.leftJustified(decimals, QLatin1Char('0'));
    const bool negative = r < 0;

    QString intSlots = f.integerPart;
    intSlots.remove(QLatin1Char(','));
    const int slotCount = int(intSlots.size());
    const qsizetype firstZero = intSlots.indexOf(QLatin1Char('0'));
    // The leftmost 0 forces digits from its slot onwards: "990" has it in the third slot, so at
    // least one digit is shown; "0999" forces four.
    const int minDigits = firstZero < 0 ? 0 : slotCount - int(firstZero);
    // The extra column is the one reserved for the sign.
    const QString overflow(f.width + 1, QLatin1Char('#'));
    if (ip.size() > slotCount)
        return overflow;
    QString digits = ip;
    if (digits.size() < minDigits)
        digits = digits.rightJustified(minDigits, QLatin1Char('0'));
    // A value below one with no forced zero still shows a zero when no decimals are printed.
    if (digits.isEmpty() && decimals == 0)
        digits = QStringLiteral("0");

    // Group separators stand between digits only.
    QString intText;
    int di = int(digits.size()) - 1;
    // Walks the mask from the right and stops when the digits run out, so 999 under "9,999" gets
    // no leading comma.
    for (int i = int(f.integerPart.size()) - 1; i >= 0 && di >= 0; --i) {
        const QChar c = f.integerPart[i];
        if (c == QLatin1Char(',')) {
            intText.prepend(QLatin1Char(','));
        } else {
            intText.prepend(digits[di--]);
        }
    }
    while (di >= 0)
        intText.prepend(digits[di--]);

    QString decText = fp;
    // FM drops trailing zeros, but only back to the last 0 in the mask: 1.5 under "FM9.909" keeps
    // two decimals, "1.50", and under "FM9.99" shows "1.5".
    if (f.fillMode) {
        const qsizetype lastZero = f.decimalPart.lastIndexOf(QLatin1Char('0'));
        const int minDecimals = lastZero < 0 ? 0 : int(lastZero) + 1;
        while (decText.size() > minDecimals && decText.endsWith(QLatin1Char('0')))
            decText.chop(1);
    }
    QString out = intText;
    if (f.hasPoint)
        out += QLatin1Char('.') + decText;
    // Added before the padding, so that the sign sits against the number and uses the reserved
    // column: -0.5 under "0.0" fills its four columns as "-0.5".
    if (negative && (out.contains(QRegularExpression(QStringLiteral("[1-9]")))))
        out.prepend(QLatin1Char('-'));
    if (!f.fillMode)
        out = out.rightJustified(f.width + 1, QLatin1Char(' '));
    return out;
}

namespace {

// Not owned. It points at the string given to the innermost live SessionDateFormat on this thread,
// or is null for the default.
thread_local const QString *t_sessionDateFormat = nullptr;

constexpr const char *kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

} // namespace

// The reference may be to a guard's string, so it must not be kept beyond that guard's life.
const QString &sessionDateFormat()
{
    static const QString moduleFormat = QStringLiteral("DD/MM/YYYY");
    return t_sessionDateFormat ? *t_sessionDateFormat : moduleFormat;
}

// Stores the address, not a copy: the string must outlive the guard. Guards on a thread must end
// in reverse order of creation, since each one restores the pointer it found.
SessionDateFormat::SessionDateFormat(const QString &format) : m_previous(t_sessionDateFormat)
{
    t_sessionDateFormat = &format;
}

SessionDateFormat::~SessionDateFormat() { t_sessionDateFormat = m_previous; }

// Matches at each position from left to right, with the mask upper-cased for comparison while
// texts are taken from the original. Longer elements must be tested first: with HH ahead of HH24,
// the "24" would be left over and refused.
std::optional<std::vector<DateElement>> parseDateFormat(const QString &format, QString *error)
{
    std::vector<DateElement> out;
    const QString up = format.toUpper();
    int i = 0;
    const int n = int(up.size());
    auto at = [&](const char *tok) { return QStringView(up).mid(i).startsWith(QLatin1String(tok)); };
    while (i < n) {
        using K = DateElement::Kind;
        if (at("FM")) {
            out.push_back({K::FillMode, {}});
            i += 2;
        } else if (at("HH24")) {
            out.push_back({K::Hour24, {}});
            i += 4;
        } else if (at("HH12")) {
            out.push_back({K::Hour12, {}});
            i += 4;
        } else if (at("HH")) {
            out.push_back({K::Hour12, {}});
            i += 2;
        } else if (at("MI")) {
            out.push_back({K::Minute, {}});
            i += 2;
        } else if (at("SS")) {
            out.push_back({K::Second, {}});
            i += 2;
        } else if (at("YYYY") || at("RRRR")) {
            out.push_back({K::Year4, {}});
            i += 4;
        } else if (at("YY")) {
            out.push_back({K::Year2, {}});
            i += 2;
        } else if (at("RR")) {
            out.push_back({K::RoundYear2, {}});
            i += 2;
        } else if (at("MON") && !at("MONTH")) {
            // Keeps the mask's own spelling, whose case decides how formatDate writes the month.
            // MONTH is kept out, or it would read as MON followed by a stray "TH"; it ends in the
            // error below.
            out.push_back({K::MonthName, format.mid(i, 3)});
            i += 3;
        } else if (at("MM")) {
            out.push_back({K::Month, {}});
            // DDD is likewise refused rather than read as DD and a stray D.
            i += 2;
        } else if (at("DD") && !at("DDD")) {
            out.push_back({K::Day, {}});
            i += 2;
        } else if (up[i] == QLatin1Char('"')) {
            const qsizetype close = up.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                if (error)
                    *error = QStringLiteral("texto não terminado no formato de data '%1'").arg(format);
                return std::nullopt;
            }
            out.push_back({K::Literal, format.mid(i + 1, close - i - 1)});
            i = int(close) + 1;
        } else if (QStringLiteral("/-.,:; ").contains(up[i])) {
            out.push_back({K::Literal, QString(up[i])});
            ++i;
        } else {
            // Gathers the whole word for the message, so MONTH is reported in full. For a symbol j
            // stays at i, and max still shows one character.
            int j = i;
            while (j < n && up[j].isLetterOrNumber())
                ++j;
            if (error)
                *error = QStringLiteral("o elemento '%1' do formato de data '%2' não é suportado")
                             .arg(format.mid(i, std::max(1, j - i)), format);
            return std::nullopt;
        }
    }
    return out;
}

// The date must be valid, because month() - 1 indexes the name table and an invalid date has month
// 0.
QString formatDate(const QDateTime &dt, const std::vector<DateElement> &format)
{
    using K = DateElement::Kind;
    bool fill = false;
    QString out;
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto num = [&](int v, int width) {
        return fill ? QString::number(v) : QString::number(v).rightJustified(width, QLatin1Char('0'));
    };
    for (const DateElement &e : format) {
        switch (e.kind) {
        // FM is a switch: the first one turns zero padding off for what follows, the next turns it
        // on again. For 5 March, "FMDD/FMMM" gives "5/03".
        case K::FillMode: fill = !fill; break;
        case K::Day: out += num(d.day(), 2); break;
        case K::Month: out += num(d.month(), 2); break;
        case K::MonthName: {
            const QString name = QString::fromLatin1(kMonthNames[d.month() - 1], 3);
            // MON gives MAR, mon gives mar, and mixed case gives Mar.
            if (e.text == e.text.toUpper())
                out += name;
            else if (e.text == e.text.toLower())
                out += name.toLower();
            else
                out += name.left(1) + name.mid(1).toLower();
            break;
        }
        case K::Year4: out += num(d.year(), 4); break;
        case K::Year2:
        // Two-digit years keep their zero even under FM: 2005 gives "05".
        case K::RoundYear2: out += QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0')); break;
        case K::Hour24: out += num(t.hour(), 2); break;
        // Hours 0 and 12 both show as 12; 15 shows as 3.
        case K::Hour12: out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2); break;
        case K::Minute: out += num(t.minute(), 2); break;
        case K::Second: out += num(t.second(), 2); break;
        case K::Literal: out += e.text; break;
        }
    }
    return out;
}

// Walks the elements and the text together, with i as the shared read position. Each element
// consumes its part or fails with an ORA message; the full date is checked only once all fields
// are known, because the day may come before its month.
std::optional<QDateTime> parseDate(const QString &text, const std::vector<DateElement> &format, QString *oraError)
{
    using K = DateElement::Kind;
    const QDate today = QDate::currentDate();
    // Fields the mask or the text leaves out default to the first day of the current month, at
    // midnight.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    bool hour12 = false;
    int i = 0;
    const int n = int(text.size());
    auto failWith = [&](const char *msg) -> std::optional<QDateTime> {
        if (oraError)
            *oraError = QString::fromLatin1(msg);
        return std::nullopt;
    };
    // Takes up to maxDigits but is content with one, so "5/3/2024" fits DD/MM/YYYY, while the
    // limit lets DDMMYYYY split "05032024". Without a digit it fails and leaves i where it was.
    auto readNumber = [&](int maxDigits, int *out) -> bool {
        int j = i, v = 0;
        while (j < n && j - i < maxDigits && text[j].isDigit()) {
            v = v * 10 + text[j].digitValue();
            ++j;
        }
        if (j == i)
            return false;
        i = j;
        *out = v;
        return true;
    };
    for (const DateElement &e : format) {
        if (e.kind == K::FillMode)
            continue;
        if (i >= n)
            break; // Oracle accepts input that ends before the format
        if (e.kind == K::Literal) {
            // Punctuation need not be the same: "05-03-2024" passes DD/MM/YYYY. Only a letter or
            // digit standing in a separator's place is refused.
            for (int k = 0; k < e.text.size() && i < n; ++k) {
                if (text[i].isLetterOrNumber())
                    return failWith("ORA-01861: o literal não corresponde à string de formato");
                ++i;
            }
            continue;
        }
        if (e.kind == K::MonthName) {
            // The abbreviation or the whole English name, in any case.
            int j = i;
            while (j < n && text[j].isLetter())
                ++j;
            const QString word = text.mid(i, j - i).toUpper();
            month = 0;
            // Exactly three letters or the complete name are taken: MAR and MARCH match, MARC does
            // not.
            for (int m = 0; m < 12 && word.size() >= 3; ++m)
                if (QLatin1String(kMonthNames[m]).startsWith(word) && (word.size() == 3 || word == QLatin1String(kMonthNames[m])))
                    month = m + 1;
            if (month == 0)
                return failWith("ORA-01843: não é um mês válido");
            i = j;
            continue;
        }
        int v = 0;
        const int start = i;
        // RR also takes a whole year (05-MAR-2024).
        const int width = e.kind == K::Year4 || e.kind == K::RoundYear2 ? 4 : 2;
        if (!readNumber(width, &v))
            return failWith("ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
        switch (e.kind) {
        case K::Day: day = v; if (v < 1 || v > 31) return failWith("ORA-01847: o dia do mês deve estar entre 1 e o último dia do mês"); break;
        case K::Month: month = v; if (v < 1 || v > 12) return failWith("ORA-01843: não é um mês válido"); break;
        case K::Year4: year = v; if (v < 1) return failWith("ORA-01841: o ano (completo) deve estar entre -4713 e +9999 e não pode ser 0"); break;
        // YY stays in the current century, so in 2024 "99" means 2099.
        case K::Year2: year = today.year() / 100 * 100 + v; break;
        case K::RoundYear2: {
            // Three or four digits are taken as the year itself; the century rule applies to one
            // or two.
            if (i - start > 2) {
                year = v;
                break;
            }
            // Picks the century by halves. In 2024, 49 gives 2049 and 50 gives 1950; in 2050 or
            // later within the century, values below 50 would move to the next one.
            const int cur = today.year() % 100, century = today.year() / 100 * 100;
            if (cur < 50)
                year = v < 50 ? century + v : century - 100 + v;
            else
                year = v < 50 ? century + 100 + v : century + v;
            break;
        }
        case K::Hour24: hour = v; if (v > 23) return failWith("ORA-01850: a hora deve estar entre 0 e 23"); break;
        case K::Hour12: hour = v; hour12 = true; if (v < 1 || v > 12) return failWith("ORA-01849: a hora deve estar entre 1 e 12"); break;
        case K::Minute: minute = v; if (v > 59) return failWith("ORA-01851: os minutos devem estar entre 0 e 59"); break;
        case K::Second: second = v; if (v > 59) return failWith("ORA-01852: os segundos devem estar entre 0 e 59"); break;
        case K::MonthName:
        case K::Literal:
        case K::FillMode: break;
        }
    }
    // Input may end early but may not run past the mask.
    if (i < n)
        return failWith("ORA-01830: a máscara do formato de data termina antes de converter toda a string de entrada");
    // On the 12-hour clock 12 is stored as hour 0, so "12:30" under HH:MI is half past midnight.
    if (hour12 && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    // The day was checked only against 31, so 31 April or 29 February of a common year is caught
    // here.
    if (!date.isValid())
        return failWith("ORA-01839: data não válida para o mês especificado");
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

// Case is ignored and the whole text must match. Units outside these three groups, such as Q for a
// quarter, give no value, which the caller has to handle.
std::optional<TruncUnit> parseTruncUnit(const QString &format)
{
    const QString f = format.toUpper();
    if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return TruncUnit::Day;
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH") || f == QLatin1String("RM"))
        return TruncUnit::Month;
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY") || f == QLatin1String("Y") ||
        f == QLatin1String("SYYYY") || f == QLatin1String("RRRR") || f == QLatin1String("RR"))
        return TruncUnit::Year;
    return std::nullopt;
}

} // namespace r20::sql::oracle
