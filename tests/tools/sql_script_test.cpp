/*
 * Checks splitScript and formatField with tables of cases. The first test feeds whole scripts to
 * the splitter and compares the text and starting line of the statements it returns. The second
 * turns single Variant values into the text of one output field. SCOPED_TRACE adds the case name
 * to a failure, so a new case is just another row.
 */
#include "sql_script.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::cli;

namespace {

TEST(SqlScript, SplitsStatementsAndBlocks)
{
    // A semicolon ends a plain statement when it is the last thing on its line; in "select 1 from
    // dual; select 2 from dual\n;" the first one stays in the text. A begin block ends at a line
    // holding just a slash, and keeps its own semicolons.
    struct Case {
        const char *name;
        const char *script;
        std::vector<std::pair<const char *, int>> expected; // text, line
    } cases[] = {
        {"two statements", "select 1 from dual;\nselect 2\n  from dual;\n", {{"select 1 from dual", 1}, {"select 2\n  from dual", 2}}},
        {"semicolon inside a string", "select 'a;\nb;' from dual;", {{"select 'a;\nb;' from dual", 1}}},
        {"doubled quote", "select 'it''s;' x from dual;", {{"select 'it''s;' x from dual", 1}}},
        {"quoted name and comments", "-- a; comment\nselect 1 \"x;\" /* ; */ from dual; -- done\n",
         {{"-- a; comment\nselect 1 \"x;\" /* ; */ from dual", 2}}},
        {"semicolon not at the end of a line", "select 1 from dual; select 2 from dual\n;", {{"select 1 from dual; select 2 from dual\n", 1}}},
        {"block ends with a slash", "BEGIN VANDO.PKG_VANDO.SET_EMPRESA(1); END;\n/\nselect 1 from dual;",
         {{"BEGIN VANDO.PKG_VANDO.SET_EMPRESA(1); END;", 1}, {"select 1 from dual", 3}}},
        {"multi-line block", "begin\n  x;\n  y;\nend;\n  /  \n", {{"begin\n  x;\n  y;\nend;", 1}}},
        {"last statement without ending", "select 1 from dual;\n\nselect 2 from dual", {{"select 1 from dual", 1}, {"select 2 from dual", 3}}},
        {"only blanks and comments", "\n  -- nothing\n/* here */\n", {}},
        {"CR LF", "select 1 from dual;\r\nselect 2 from dual;\r\n", {{"select 1 from dual", 1}, {"select 2 from dual", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = splitScript(QString::fromUtf8(c.script));
        // Must be an ASSERT, because the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Trailing blanks and newlines are cut from the expected text first, so the row whose
            // lone semicolon stands on the next line can be written as it appears in the script.
            EXPECT_EQ(got[i].text.toStdString(), std::string(c.expected[i].first).erase(
                std::string(c.expected[i].first).find_last_not_of(" \n") + 1));
            EXPECT_EQ(got[i].line, c.expected[i].second);
        }
    }
}

TEST(SqlScript, FormatsFields)
{
    // A field has to stay on one line and in one column, hence the escapes for tab, newline and
    // backslash. Numbers appear without an exponent, so 1e20 is written with all its zeros, and
    // negative zero loses its sign.
    struct Case {
        const char *name;
        Variant value;
        const char *expected;
    } cases[] = {
        {"null", Variant::null(), ""},
        {"integer", Variant::fromInt64(-42), "-42"},
        {"whole double", Variant::fromDouble(30.0), "30"},
        {"fraction", Variant::fromDouble(1234.567), "1234.567"},
        {"tiny", Variant::fromDouble(0.0000001), "0.0000001"},
        {"huge", Variant::fromDouble(1e20), "100000000000000000000"},
        {"negative zero", Variant::fromDouble(-0.0), "0"},
        {"date", Variant::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(8, 5, 9), Qt::UTC)), "2024-03-15 08:05:09"},
        {"text", Variant::fromString(QStringLiteral("Produção")), "Produção"},
        {"escapes", Variant::fromString(QStringLiteral("a\tb\nc\\d")), "a\\tb\\nc\\\\d"},
        {"bytes", Variant::fromBytes(QByteArray("BM\x01", 3)), "424D01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatField(c.value).toStdString(), c.expected);
    }
}

} // namespace
