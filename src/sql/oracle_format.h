#pragma once

// Oracle's text forms of numbers and dates, shared by the translator (which
// checks formats and folds literals) and the functions the emitted SQL calls.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace r20::sql::oracle {

// The session's date format (NLS_DATE_FORMAT): what TO_CHAR(date) without a
// format writes and what a text compared with a date is read as. DD/MM/YYYY
// unless a SessionDateFormat on this thread says otherwise.
const QString &sessionDateFormat();

// Makes `format` the session's date format on this thread while it lives: the
// embedded backend sets its session's around each translation and statement.
class SessionDateFormat {
public:
    explicit SessionDateFormat(const QString &format);
    ~SessionDateFormat();
    SessionDateFormat(const SessionDateFormat &) = delete;
    SessionDateFormat &operator=(const SessionDateFormat &) = delete;

private:
    const QString *m_previous;
};

// Stored and bound form of a date: "YYYY-MM-DD HH:MM:SS".
QString canonicalDate(const QDateTime &dt);
std::optional<QDateTime> parseCanonicalDate(const QString &text);

// Number to text as Oracle writes it: 5, .5, -.5, 12.5 (at most 15 significant digits).
QString numberText(double v);
QString numberText(qint64 v);

// Oracle's TO_NUMBER of a text without format. nullopt when invalid.
struct Number {
    bool integral = false;
    qint64 i = 0;
    double d = 0;
};
std::optional<Number> parseNumber(const QString &text);

// Decimal rounding (half away from zero) and truncation of a value, done on
// its 15-digit decimal form so that 2.675 rounds to 2.68 as in Oracle.
double roundDecimal(double v, int places);
double truncDecimal(double v, int places);

// Number formats made of FM, 9, 0, ',' and '.'.
struct NumberFormat {
    bool fillMode = false;
    QString integerPart; // 9, 0 and ','
    QString decimalPart; // 9 and 0
    bool hasPoint = false;
    int width = 0;       // characters of the format without FM
};
std::optional<NumberFormat> parseNumberFormat(const QString &format, QString *error = nullptr);
QString formatNumber(double v, const NumberFormat &f);

// Date formats: DD MM MON YYYY YY RRRR RR HH24 HH HH12 MI SS, FM, punctuation,
// "text". MON is the English abbreviation (JAN), in the case the format writes it.
struct DateElement {
    enum class Kind { Day, Month, MonthName, Year4, Year2, RoundYear2, Hour24, Hour12, Minute, Second, Literal, FillMode };
    Kind kind;
    QString text; // Literal; MonthName: the element as written ("MON", "Mon", "mon")
};
std::optional<std::vector<DateElement>> parseDateFormat(const QString &format, QString *error = nullptr);
QString formatDate(const QDateTime &dt, const std::vector<DateElement> &format);
// Reads text by a format as TO_DATE does. On failure returns nullopt and sets
// the Oracle error ("ORA-01858: ...").
std::optional<QDateTime> parseDate(const QString &text, const std::vector<DateElement> &format, QString *oraError);

// TRUNC(date, fmt) units.
enum class TruncUnit { Day, Month, Year };
std::optional<TruncUnit> parseTruncUnit(const QString &format);

} // namespace r20::sql::oracle
