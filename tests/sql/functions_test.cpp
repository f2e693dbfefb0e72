/*
 * Checks the SQL scalar functions in the table returned by scalarFunctions(), calling them
 * directly without a database or any SQL text. A case gives a function name, its arguments and the
 * expected result as text. The name is looked up in the table, the function runs, and its value,
 * null or database error is flattened to one string, so that a single equality check covers all
 * three. A separate test guards the names in the table, which the lookup depends on.
 */
#include "core/error.h"
#include "statements.h"
#include "sql/functions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace r20;
using namespace r20::sql;

namespace {

// Finds the function by a linear scan with an exact, case-sensitive name match, and the first
// match wins. Errors thrown by the function pass through to outcome(), which turns them into text.
Variant call(const char *name, std::vector<Variant> args)
{
    for (const ScalarFunction &f : scalarFunctions())
        if (QLatin1String(f.name) == QLatin1String(name))
            return f.call(args);
    // ADD_FAILURE records the failure without returning, which a function with a return value
    // needs, since FAIL() only compiles in a void one. A misspelt name in a case therefore fails
    // that test whatever the comparison afterwards says.
    ADD_FAILURE() << "no function " << name;
    return {};
}

// Decodes as UTF-8 because some cases hold accented text: "ação" is six bytes but four characters,
// and the length case expects 4.
Variant s(const char *text) { return Variant::fromString(QString::fromUtf8(text)); }
// Integer and real arguments have separate helpers because the cases cover both: i(7) divided by
// i(2) must give 3.5, while i(10) by i(5) must give plain 2.
Variant i(qint64 v) { return Variant::fromInt64(v); }
Variant d(double v) { return Variant::fromDouble(v); }
Variant null() { return Variant::null(); }

// Expected result as text: "NULL" for null, else the value's text; "ORA-xxxxx" for an error.
std::string outcome(const char *name, std::vector<Variant> args)
{
    try {
        // Only DbError is turned into text. An exception of another type leaves this function, and
        // the test framework reports it as a failure.
        const Variant v = call(name, std::move(args));
        // Null is tested before conversion so that it stays distinct from empty text: a non-null
        // empty string yields "" and fails a case that expects "NULL", such as trim_blank_is_null.
        // A text value that spells NULL would look the same as a null here.
        return v.isNull() ? std::string("NULL") : v.toString().toStdString();
    } catch (const DbError &e) {
        return e.code().toStdString();
    }
}

// One row of the table below, filled by position, so the field order matters. The pointers are not
// owned; string literals suit them because they live for the whole run.
struct FnCase {
    // Becomes the last part of the test name, so it must be unique and use only ASCII letters,
    // digits and underscores.
    const char *label;
    const char *function;
    std::vector<Variant> args;
    const char *expected;
};

} // namespace

class SqlFunctions : public testing::TestWithParam<FnCase> {};

TEST_P(SqlFunctions, OracleResult)
{
    const FnCase &c = GetParam();
    // The case is const and outcome() takes its arguments by value, so the vector is copied and
    // the move inside it leaves the case untouched. The left side is a std::string, which makes
    // this compare characters and not pointers.
    EXPECT_EQ(outcome(c.function, c.args), c.expected) << c.label;
}

// Several rows sit on boundaries. The double nearest 2.675 lies slightly below it, yet the result
// must be 2.68, so rounding has to follow the decimal value; 1.005 to two places is the same. With
// fm90.90, 99.994 still fits as 99.99, but 99.995 rounds to 100.00, needs a third integer digit
// and gives "######". Truncation goes towards zero (-2.79 to -2), while rounding takes halves away
// from zero (-2.5 to -3). Dates go in and out as "yyyy-mm-dd hh:mm:ss" text.
INSTANTIATE_TEST_SUITE_P(
    Oracle, SqlFunctions,
    testing::Values(
        FnCase{"concat_skips_null", "r20_concat", {s("a"), null(), s("b")}, "ab"},
        FnCase{"concat_all_null_is_null", "r20_concat", {null(), null()}, "NULL"},
        FnCase{"concat_numbers_as_oracle", "r20_concat", {i(5), s("|"), d(0.5), s("|"), d(12.50), s("|"), d(-0.25), s("|"), d(3.0)}, "5|.5|12.5|-.25|3"},
        FnCase{"concat_float_noise_hidden", "r20_concat", {d(0.1 + 0.2)}, ".3"},
        FnCase{"div_real", "r20_div", {i(7), i(2)}, "3.5"},
        FnCase{"div_exact_stays_integer", "r20_div", {i(10), i(5)}, "2"},
        FnCase{"div_by_zero", "r20_div", {i(1), i(0)}, "ORA-01476"},
        FnCase{"div_by_zero_real", "r20_div", {d(1.5), d(0.0)}, "ORA-01476"},
        FnCase{"div_null", "r20_div", {null(), i(0)}, "NULL"},
        FnCase{"to_number_text", "r20_to_number", {s(" 12.50 ")}, "12.5"},
        FnCase{"to_number_bad", "r20_to_number", {s("12a")}, "ORA-01722"},
        FnCase{"to_number_empty_is_null", "r20_to_number", {s("")}, "NULL"},
        FnCase{"to_char_plain", "r20_to_char", {d(0.5)}, ".5"},
        FnCase{"fm90_90_two_decimals", "r20_to_char", {d(1.5), s("fm90.90")}, "1.50"},
        FnCase{"fm90_90_leading_zero", "r20_to_char", {d(0.456), s("fm90.90")}, "0.46"},
        FnCase{"fm90_90_rounds_half_up", "r20_to_char", {d(2.675), s("fm90.90")}, "2.68"},
        FnCase{"fm90_90_two_digits", "r20_to_char", {d(99.994), s("fm90.90")}, "99.99"},
        FnCase{"fm90_90_overflow", "r20_to_char", {d(99.995), s("fm90.90")}, "######"},
        FnCase{"fm90_90_too_big", "r20_to_char", {i(123), s("fm90.90")}, "######"},
        FnCase{"fm90_90_negative", "r20_to_char", {d(-1.5), s("fm90.90")}, "-1.50"},
        FnCase{"fm90_90_zero", "r20_to_char", {i(0), s("fm90.90")}, "0.00"},
        FnCase{"number_format_padded", "r20_to_char", {i(5), s("990")}, "   5"},
        FnCase{"number_format_groups", "r20_to_char", {d(1234567.891), s("FM9,999,990.00")}, "1,234,567.89"},
        FnCase{"to_char_date_ddmmyy", "r20_to_char", {s("2024-03-05 10:11:12"), s("ddmmyy")}, "050324"},
        FnCase{"to_char_date_fn", "r20_to_char_date", {s("2024-03-05 10:11:12"), s("dd/mm/yyyy")}, "05/03/2024"},
        FnCase{"to_char_date_session_format", "r20_to_char_date", {s("2024-03-05 10:11:12")}, "05/03/2024"},
        FnCase{"to_char_date_time", "r20_to_char_date", {s("2024-03-05 10:11:12"), s("dd/mm/yyyy hh24:mi:ss")}, "05/03/2024 10:11:12"},
        FnCase{"to_date_day", "r20_to_date", {s("15/03/2024"), s("dd/mm/yyyy")}, "2024-03-15 00:00:00"},
        FnCase{"to_date_time", "r20_to_date", {s("15/03/2024 23:59:58"), s("dd/mm/yyyy hh24:mi:ss")}, "2024-03-15 23:59:58"},
        FnCase{"to_date_short_input", "r20_to_date", {s("1/3/2024"), s("dd/mm/yyyy")}, "2024-03-01 00:00:00"},
        FnCase{"to_date_bad_day", "r20_to_date", {s("31/02/2024"), s("dd/mm/yyyy")}, "ORA-01839"},
        FnCase{"to_date_bad_month", "r20_to_date", {s("01/13/2024"), s("dd/mm/yyyy")}, "ORA-01843"},
        FnCase{"to_date_not_numeric", "r20_to_date", {s("aa/03/2024"), s("dd/mm/yyyy")}, "ORA-01858"},
        FnCase{"to_date_trailing", "r20_to_date", {s("15/03/2024 10"), s("dd/mm/yyyy")}, "ORA-01830"},
        // Oracle's default session format DD-MON-RR: English month abbreviations.
        FnCase{"to_char_mon_upper", "r20_to_char_date", {s("2024-03-05 10:11:12"), s("DD-MON-RR")}, "05-MAR-24"},
        FnCase{"to_char_mon_capitalised", "r20_to_char_date", {s("2024-12-25 00:00:00"), s("dd Mon yyyy")}, "25 Dec 2024"},
        FnCase{"to_date_mon_any_case", "r20_to_date", {s("05-mar-24"), s("DD-MON-RR")}, "2024-03-05 00:00:00"},
        FnCase{"to_date_mon_full_name_whole_year", "r20_to_date", {s("5-MARCH-2024"), s("DD-MON-RR")}, "2024-03-05 00:00:00"},
        FnCase{"to_date_mon_rr_rounds", "r20_to_date", {s("05-MAR-99"), s("DD-MON-RR")}, "1999-03-05 00:00:00"},
        FnCase{"to_date_mon_digits", "r20_to_date", {s("05/03/2024"), s("DD-MON-RR")}, "ORA-01843"},
        FnCase{"to_date_mon_unknown", "r20_to_date", {s("05-MRZ-24"), s("DD-MON-RR")}, "ORA-01843"},
        FnCase{"as_date_canonical", "r20_as_date", {s("2024-03-15 10:00:00")}, "2024-03-15 10:00:00"},
        FnCase{"as_date_session_text", "r20_as_date", {s("15/03/2024")}, "2024-03-15 00:00:00"},
        FnCase{"as_date_number", "r20_as_date", {i(5)}, "ORA-00932"},
        FnCase{"trunc_date", "r20_trunc_date", {s("2024-03-15 10:11:12")}, "2024-03-15 00:00:00"},
        FnCase{"trunc_date_month", "r20_trunc_date", {s("2024-03-15 10:11:12"), s("MM")}, "2024-03-01 00:00:00"},
        FnCase{"trunc_generic_date", "r20_trunc", {s("2024-03-15 10:11:12")}, "2024-03-15 00:00:00"},
        FnCase{"trunc_number", "r20_trunc", {d(-2.79)}, "-2"},
        FnCase{"trunc_number_places", "r20_trunc", {d(2.79), i(1)}, "2.7"},
        FnCase{"round_half_away", "r20_round", {d(-2.5)}, "-3"},
        FnCase{"round_places", "r20_round", {d(1.005), i(2)}, "1.01"},
        FnCase{"round_negative_places", "r20_round", {i(1250), i(-2)}, "1300"},
        FnCase{"round_negative_places_real", "r20_round", {d(1249.9), i(-2)}, "1200"},
        FnCase{"round_text", "r20_round", {s("x")}, "ORA-01722"},
        FnCase{"lpad_number_with_zero", "r20_lpad", {i(7), i(2), i(0)}, "07"},
        FnCase{"lpad_truncates", "r20_lpad", {s("abcd"), i(2)}, "ab"},
        FnCase{"lpad_zero_width_null", "r20_lpad", {s("a"), i(0)}, "NULL"},
        FnCase{"replace_decimal_point", "r20_replace", {s("1.50"), s("."), s(",")}, "1,50"},
        FnCase{"replace_removes", "r20_replace", {s("a.b"), s(".")}, "ab"},
        FnCase{"replace_null_search", "r20_replace", {s("ab"), null(), s("x")}, "ab"},
        FnCase{"replace_to_empty_is_null", "r20_replace", {s("..."), s(".")}, "NULL"},
        FnCase{"upper_portuguese", "r20_upper", {s("ação é ü")}, "AÇÃO É Ü"},
        FnCase{"lower_portuguese", "r20_lower", {s("AÇÃO É")}, "ação é"},
        FnCase{"upper_number", "r20_upper", {d(0.5)}, ".5"},
        FnCase{"substr_zero_start", "r20_substr", {s("abc"), i(0), i(2)}, "ab"},
        FnCase{"substr_past_end", "r20_substr", {s("abc"), i(5)}, "NULL"},
        FnCase{"substr_negative", "r20_substr", {s("abcde"), i(-2)}, "de"},
        FnCase{"trim", "r20_trim", {s("  a b  ")}, "a b"},
        FnCase{"trim_blank_is_null", "r20_trim", {s("   ")}, "NULL"},
        FnCase{"mod_zero", "r20_mod", {i(5), i(0)}, "5"},
        FnCase{"mod_sign_of_dividend", "r20_mod", {i(-7), i(3)}, "-1"},
        FnCase{"length", "r20_length", {s("ação")}, "4"}),
    [](const testing::TestParamInfo<FnCase> &info) { return std::string(info.param.label); });

// Uniqueness matters because call() stops at the first match, so a second entry with the same name
// would never be exercised by the cases above. An empty table would pass here, but the cases above
// would then fail on lookup.
TEST(SqlFunctionsTable, NamesAreUniqueAndPrefixed)
{
    QStringList names;
    for (const ScalarFunction &f : scalarFunctions()) {
        const QString n = QString::fromLatin1(f.name);
        // EXPECT rather than ASSERT keeps the loop going, so one run reports every bad name.
        EXPECT_TRUE(n.startsWith(QLatin1String("r20_"))) << n.toStdString();
        EXPECT_FALSE(names.contains(n)) << n.toStdString();
        // Added only after the duplicate check; the other way round, each name would find itself
        // and fail.
        names << n;
    }
    // These two names must stay out of the table. The check needs the complete list, so it comes
    // after the loop.
    EXPECT_FALSE(names.contains(QStringLiteral("r20_user")));
    EXPECT_FALSE(names.contains(QStringLiteral("r20_sysdate")));
}
