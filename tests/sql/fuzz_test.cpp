// A bounded, seeded mutation loop over the lexer, parser and translator with
// the module's statements as seeds: whatever the text, the result is a
// translation or an r20::Error, never a crash, hang or sanitizer report.
//
// The suite runs a few seconds of it. For a longer run:
//   R20_SQL_FUZZ_SECONDS=600 R20_SQL_FUZZ_SEED=42 ./sql_translator_test --gtest_filter='SqlFuzz.*'
// (bench/sql/README.md keeps the command and what a run found).

#include "core/error.h"
#include "statements.h"
#include "catalogue.h"
#include "sql/lexer.h"
#include "sql/translator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

using namespace r20;
using namespace r20::sql;

namespace {

const QStringList &dictionary()
{
    static const QStringList words = {
        QStringLiteral("(+)"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("\""),
        QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("--"), QStringLiteral(":"), QStringLiteral("||"),
        QStringLiteral(" OR "), QStringLiteral(" AND "), QStringLiteral(" NOT "), QStringLiteral(" IN "), QStringLiteral("SELECT "),
        QStringLiteral(" FROM "), QStringLiteral(" WHERE "), QStringLiteral(" UNION "), QStringLiteral(" ORDER BY "),
        QStringLiteral("DECODE("), QStringLiteral("NVL("), QStringLiteral("CASE WHEN "), QStringLiteral(" END"),
        QStringLiteral("DUAL"), QStringLiteral(","), QStringLiteral("."), QStringLiteral("''"), QStringLiteral("NULL"),
        QStringLiteral("1"), QStringLiteral(".5"), QStringLiteral(";"), QStringLiteral("ç"), QStringLiteral(" "),
    };
    return words;
}

// "(+)" as tokens, not inside a string of the emitted text.
bool hasOuterJoinMark(const QString &sqliteText)
{
    const std::vector<Token> t = tokenize(sqliteText);
    for (std::size_t i = 0; i + 2 < t.size(); ++i)
        if (t[i].isSymbol(u"(") && t[i + 1].isSymbol(u"+") && t[i + 2].isSymbol(u")"))
            return true;
    return false;
}

QString mutate(const QString &seed, std::mt19937 &rng)
{
    QString s = seed;
    std::uniform_int_distribution<int> ops(0, 5);
    const int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        const int n = int(s.size());
        const int at = n ? int(rng() % std::uint32_t(n)) : 0;
        const int len = n ? 1 + int(rng() % std::uint32_t(std::min(n - at, 40) + 1)) : 0;
        switch (ops(rng)) {
        case 0: s.remove(at, len); break;
        case 1: s.insert(at, dictionary()[int(rng() % std::uint32_t(dictionary().size()))]); break;
        case 2: if (n) s[at] = QChar(char16_t(32 + rng() % 95)); break;
        case 3: s.insert(at, s.mid(int(rng() % std::uint32_t(n ? n : 1)), len)); break; // duplicate a slice
        case 4: s = s.left(at); break;
        default: if (n) s[at] = QChar(char16_t(rng() % 0x2FF)); break;
        }
    }
    return s;
}

} // namespace

TEST(SqlFuzz, MutatedCorpusNeverCrashes)
{
    const auto seeds = test::corpus();
    ASSERT_FALSE(seeds.empty());
    const test::PlantCatalogue catalogue;
    const int seconds = qEnvironmentVariableIsSet("R20_SQL_FUZZ_SECONDS") ? qEnvironmentVariableIntValue("R20_SQL_FUZZ_SECONDS") : 3;
    const unsigned seed = qEnvironmentVariableIsSet("R20_SQL_FUZZ_SEED") ? unsigned(qEnvironmentVariableIntValue("R20_SQL_FUZZ_SEED")) : 20240315u;
    std::mt19937 rng(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long runs = 0, translated = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const QString input = mutate(seeds[rng() % seeds.size()].second, rng);
        try {
            const Translation t = translate(input, catalogue);
            parameterNames(input);
            ++translated;
            // Only a block of NULL statements or SET ROLE leaves nothing to run.
            ASSERT_TRUE(!t.statements.empty() || t.kind == Translation::Kind::SetRole || t.kind == Translation::Kind::Block)
                << input.toStdString();
            for (const Statement &s : t.statements)
                ASSERT_FALSE(hasOuterJoinMark(s.sql)) << input.toStdString() << "\n" << s.sql.toStdString();
        } catch (const Error &) {
            // Refused text is the expected outcome of most mutations.
        }
        ++runs;
    }
    std::printf("fuzz: seed %u, %d s, %ld inputs, %ld translated\n", seed, seconds, runs, translated);
    RecordProperty("runs", int(runs));
    RecordProperty("translated", int(translated));
    EXPECT_GT(runs, 100);
}

// Deep nesting is refused with an error, not a stack overflow.
TEST(SqlFuzz, DeepNestingIsRefused)
{
    const test::PlantCatalogue catalogue;
    const QString deep = QStringLiteral("SELECT ") + QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')')) +
                         QStringLiteral(" X FROM DUAL");
    EXPECT_THROW(translate(deep, catalogue), SqlTranslateError);
    const QString minus = QStringLiteral("SELECT ") + QString(5000, QLatin1Char('-')) + QStringLiteral("1 X FROM DUAL");
    EXPECT_THROW(translate(minus, catalogue), SqlTranslateError);
    // Long flat chains are built without recursion but walked with it.
    const QString chain = QStringLiteral("SELECT 'a'") + QStringLiteral(" || 'a'").repeated(20000) + QStringLiteral(" X FROM DUAL");
    EXPECT_THROW(translate(chain, catalogue), SqlTranslateError);
    const QString ands = QStringLiteral("SELECT 1 X FROM DUAL WHERE 1 = 1") + QStringLiteral(" AND 1 = 1").repeated(20000);
    EXPECT_THROW(translate(ands, catalogue), SqlTranslateError);
}
