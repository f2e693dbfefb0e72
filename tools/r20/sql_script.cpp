/*
 * Turns script text into separate statements and field values into single-line text. The splitter
 * collects lines in a buffer and carries its scanner mode from line to line, so a string or block
 * comment may span several. The two pattern helpers look at that buffer to tell whether it holds
 * code yet and whether it opens a PL/SQL block, which decides which ending applies.
 */
#include "sql_script.h"

#include <QLocale>
#include <QRegularExpression>

namespace r20::cli {

namespace {

// Scanner state carried across lines.
enum class Mode { Code, String, QuotedName, BlockComment };

bool isBlank(const QString &text)
{
    // Blanks and comments only.
    static const QRegularExpression blank(QStringLiteral("^(\\s|--[^\\n]*(\\n|$)|/\\*.*?\\*/)*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return blank.match(text).hasMatch();
}

bool startsBlock(const QString &text)
{
    static const QRegularExpression lead(QStringLiteral("^(\\s|--[^\\n]*\\n|/\\*.*?\\*/)*(BEGIN|DECLARE)\\b"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return lead.match(text).hasMatch();
}

} // namespace

std::vector<ScriptStatement> splitScript(const QString &script)
{
    std::vector<ScriptStatement> result;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QString current;
    int startLine = 0;
    Mode mode = Mode::Code;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        // Moves on with each line while the buffer holds no code, so leading blank lines and
        // comments don't count as the start.
        if (isBlank(current) && mode == Mode::Code)
            startLine = n + 1;
        const bool inBlock = startsBlock(current);
        // Needs an open block: elsewhere a lone '/' may be a division sign and stays in the text.
        if (inBlock && mode == Mode::Code && line.trimmed() == QLatin1String("/")) {
            result.push_back({current.trimmed(), startLine});
            current.clear();
            continue;
        }
        // Scan the line to know where strings and comments end and whether a ';' closes it.
        int lastCodeSemicolon = -1;
        bool codeAfter = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            switch (mode) {
            case Mode::Code:
                if (c == QLatin1Char('\'')) {
                    mode = Mode::String;
                    codeAfter = true;
                } else if (c == QLatin1Char('"')) {
                    mode = Mode::QuotedName;
                    codeAfter = true;
                } else if (c == QLatin1Char('-') && i + 1 < line.size() && line[i + 1] == QLatin1Char('-')) {
                    // Ends the scan of this line; the mode stays Code because such a comment can't
                    // reach the next line.
                    i = int(line.size());
                } else if (c == QLatin1Char('/') && i + 1 < line.size() && line[i + 1] == QLatin1Char('*')) {
                    mode = Mode::BlockComment;
                    ++i;
                } else if (c == QLatin1Char(';')) {
                    lastCodeSemicolon = i;
                    codeAfter = false;
                } else if (!c.isSpace()) {
                    codeAfter = true;
                }
                break;
            case Mode::String:
                if (c == QLatin1Char('\''))
                    mode = Mode::Code; // a doubled quote re-enters String at once
                break;
            case Mode::QuotedName:
                if (c == QLatin1Char('"'))
                    mode = Mode::Code;
                break;
            case Mode::BlockComment:
                if (c == QLatin1Char('*') && i + 1 < line.size() && line[i + 1] == QLatin1Char('/')) {
                    mode = Mode::Code;
                    ++i;
                }
                break;
            }
        }
        // The second block test includes this line, so "BEGIN x;" on a first line isn't cut at its
        // semicolon. A trailing comment doesn't prevent an ending: in "SELECT 1 FROM DUAL; -- x"
        // the semicolon at index 18 closes, and the comment is dropped.
        const bool ends = !inBlock && !startsBlock(current + line) && mode == Mode::Code && lastCodeSemicolon >= 0 && !codeAfter;
        if (ends) {
            current += line.left(lastCodeSemicolon);
            if (!isBlank(current))
                result.push_back({current.trimmed(), startLine});
            current.clear();
        } else {
            // The line break goes back in as '\n', whatever it was, so a "--" comment still ends
            // before the next line's code.
            current += line;
            current += QLatin1Char('\n');
        }
    }
    if (!isBlank(current))
        result.push_back({current.trimmed(), startLine});
    return result;
}

QString formatField(const Variant &value)
{
    if (value.isNull())
        return {};
    switch (value.type()) {
    case VariantType::Double:
    case VariantType::Single:
    case VariantType::Currency: {
        // Shortest digits that read back as the same double, without an exponent: 0.1 stays "0.1".
        QString text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
        return text;
    }
    case VariantType::Date: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case VariantType::Bytes: return QString::fromLatin1(value.toBytes().toHex().toUpper());
    case VariantType::Boolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: break;
    }
    if (value.isText()) {
        QString text = value.toString();
        // Backslashes go first; after the tab step, the one in "\t" would be doubled too.
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return text;
    }
    return value.toString();
}

} // namespace r20::cli
