// The statement edits of the lookup dialogs' search and ordering, as text.
#include "lookup/search_statement_p.h"

#include "core/error.h"
#include "test_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace r20::lookup;

// The operator picks both the SQL fragment and the way the trimmed value is wrapped. "Contendo"
// with "  ab " trims to "ab" and binds "%ab%", while "=" with " x'y " binds "x'y" with the quote
// left as typed. Wildcards in the typed text are not escaped: "50%_" under "Iniciado" binds
// "50%_%".
TEST(SearchStatement, PredicadoBindsTheTrimmedValue)
{
    struct Case {
        const char *op;
        const char *value;
        const char *sql;
        const char *bound;
    } cases[] = {
        {"Contendo", "  ab ", "LIKE :VALOR", "%ab%"}, {"Iniciado", "ab", "LIKE :VALOR", "ab%"},
        {"Finalizado", "ab", "LIKE :VALOR", "%ab"},   {"Contendo", "", "LIKE :VALOR", "%%"},
        {"=", " x'y ", "= :VALOR", "x'y"},            {"<", "5", "< :VALOR", "5"},
        {"<=", "5", "<= :VALOR", "5"},                {">", "5", "> :VALOR", "5"},
        {">=", "5", ">= :VALOR", "5"},                {"<>", "5", "<> :VALOR", "5"},
        {"Iniciado", "50%_", "LIKE :VALOR", "50%_%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " [" + c.value + "]");
        const SearchComparison cmp = searchComparison(QString::fromUtf8(c.op), QString::fromUtf8(c.value));
        EXPECT_EQ(cmp.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(cmp.value, QString::fromUtf8(c.bound));
    }
    // An unset operator and a bare SQL keyword both throw: "LIKE" occurs in the generated SQL but
    // is not a name that searchComparison accepts.
    EXPECT_THROW(searchComparison(QString(), QStringLiteral("x")), r20::Error);
    EXPECT_THROW(searchComparison(QStringLiteral("LIKE"), QStringLiteral("x")), r20::Error);
}

// The chosen letter case has to reach both sides of the comparison. With Upper, the column is
// wrapped in Upper() and "ação" is bound as "%AÇÃO%"; changing one side only would make the search
// miss rows.
TEST(SearchStatement, ConditionReplacesWhatStandsBetweenTheMarkers)
{
    struct Case {
        LetterCase letterCase;
        const char *text;
        const char *condition;
        const char *bound;
    } cases[] = {
        {LetterCase::Upper, "ação", "WHERE Upper(\"Descrição\") LIKE :VALOR", "%AÇÃO%"},
        {LetterCase::Lower, "AÇÃO", "WHERE Lower(\"Descrição\") LIKE :VALOR", "%ação%"},
        {LetterCase::AsTyped, "Ação", "WHERE \"Descrição\" LIKE :VALOR", "%Ação%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        QStringList lines = singleChoiceStatement(QStringLiteral("select 1 \"Descrição\" from dual"), QStringLiteral("Descrição"));
        // Puts a condition in place first, with another operator and value, so that the second
        // call has something to replace. A leftover line would show up in the comparison of the
        // whole list.
        putSearchCondition(lines, QStringLiteral("Descrição"), QStringLiteral("="), QStringLiteral("x"), LetterCase::Upper);
        const QString bound =
            putSearchCondition(lines, QStringLiteral("Descrição"), QStringLiteral("Contendo"), QString::fromUtf8(c.text), c.letterCase);
        EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", "select 1 \"Descrição\" from dual", ")", kWhereMarker,
                                      QString::fromUtf8(c.condition), kOrderByMarker, "ORDER BY \"Descrição\""}));
        EXPECT_EQ(bound, QString::fromUtf8(c.bound));
    }
}

TEST(SearchStatement, MarkersInTheCallersQueryDoNotCount)
{
    // The caller's text is one line; the last line holding a marker is the dialog's own.
    const QString caller = QStringLiteral("select a from t /* Clausula WHERE */ where 1 = 1 /* Clausula ORDER BY */");
    // This statement form has no ordering line, so the ORDER BY marker is its last line and the
    // new condition has to land just before it.
    QStringList lines = multiChoiceStatement(caller);
    putSearchCondition(lines, QStringLiteral("A"), QStringLiteral("="), QStringLiteral("1"), LetterCase::AsTyped);
    EXPECT_EQ(lines, (QStringList{"SELECT T.*  FROM (", caller, ") T ", kWhereMarker, "WHERE \"A\" = :VALOR", kOrderByMarker}));
    // Without marker lines there is nowhere to put a condition, so the call throws instead of
    // appending one.
    QStringList broken = {QStringLiteral("select 1 from dual")};
    EXPECT_THROW(putSearchCondition(broken, QStringLiteral("A"), QStringLiteral("="), {}, LetterCase::AsTyped), r20::Error);
    // A rejected operator must leave the statement as it was, still holding the earlier condition
    // on "A", so that the caller can go on using it after the error.
    QStringList unchanged = lines;
    EXPECT_THROW(putSearchCondition(lines, QStringLiteral("A"), QString(), {}, LetterCase::AsTyped), r20::Error);
    EXPECT_EQ(lines, unchanged);
}

TEST(SearchStatement, OrderingReplacesTheTailAndQuotesTheName)
{
    // The column name is trimmed before it is quoted, so " A " becomes "A" inside the quotes.
    QStringList lines = singleChoiceStatement(QStringLiteral("select 1 from dual"), QStringLiteral(" A "));
    EXPECT_EQ(lines.last(), QStringLiteral("ORDER BY \"A\""));
    putSearchCondition(lines, QStringLiteral("B"), QStringLiteral("Iniciado"), QStringLiteral("x"), LetterCase::Upper);
    putOrderBy(lines, QStringLiteral("Nome \"curto\""));
    // The repeated call shows that ordering replaces the earlier tail: one ORDER BY line remains.
    // Quotes inside the name are doubled, so Nome "curto" is written as "Nome ""curto""", and the
    // condition on "B" is untouched.
    putOrderBy(lines, QStringLiteral("Nome \"curto\""));
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", "select 1 from dual", ")", kWhereMarker,
                                  "WHERE Upper(\"B\") LIKE :VALOR", kOrderByMarker, "ORDER BY \"Nome \"\"curto\"\"\""}));
    // A blank order name adds no ORDER BY line. The five lines are the opening SELECT, the
    // caller's query, the closing parenthesis and the two markers.
    EXPECT_EQ(singleChoiceStatement(QStringLiteral("x"), QStringLiteral("   ")).size(), 5);
}

} // namespace
