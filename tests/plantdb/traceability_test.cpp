/*
 * Checks how a traceability code is built from a SIF number, a date and a company, and how a
 * stored code is turned into the same printed form. The printed form is the SIF padded to four
 * digits, the date as ddmmyy and the company in two digits, joined by hyphens. Tables of cases
 * drive the two functions that take Variant arguments, and a last test holds the typed functions
 * against each other.
 */
#include "plantdb/traceability.h"

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::plantdb;

namespace {

Variant text(const char *s) { return Variant::fromString(QString::fromUtf8(s)); }

// Company 12, SIF 75 and 1 December 2024 give "0075-011224-12"; a SIF longer than four digits is
// kept whole. Input that cannot be used, such as 29.5, -1 or a date not written year first, gives
// NULL and neither an error nor a rounded code.
TEST(TraceabilityCode, FormatsSifDateAndCompany)
{
    struct Case {
        const char *name;
        Variant company, sif, date;
        const char *expected; // nullptr: NULL
    } cases[] = {
        {"plain", Variant::fromInt64(1), Variant::fromInt64(2971), text("2024-03-15 00:00:00"), "2971-150324-01"},
        {"time ignored", Variant::fromInt64(1), Variant::fromInt64(2971), text("2024-03-15 23:59:59"), "2971-150324-01"},
        {"short sif padded", Variant::fromDouble(12), Variant::fromInt64(75), text("2024-12-01 00:00:00"), "0075-011224-12"},
        {"long sif kept", Variant::fromInt64(1), Variant::fromInt64(123456), text("2025-01-31 00:00:00"), "123456-310125-01"},
        {"bound date", Variant::fromInt64(2), text("4507"), Variant::fromDate(QDate(2024, 2, 29)), "4507-290224-02"},
        {"null sif", Variant::fromInt64(1), Variant::null(), text("2024-03-15 00:00:00"), nullptr},
        {"null date", Variant::fromInt64(1), Variant::fromInt64(2971), Variant::null(), nullptr},
        {"null company", Variant::null(), Variant::fromInt64(2971), text("2024-03-15 00:00:00"), nullptr},
        {"fractional sif", Variant::fromInt64(1), Variant::fromDouble(29.5), text("2024-03-15 00:00:00"), nullptr},
        {"bad date", Variant::fromInt64(1), Variant::fromInt64(2971), text("15/03/2024"), nullptr},
        {"negative", Variant::fromInt64(1), Variant::fromInt64(-1), text("2024-03-15 00:00:00"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments go by position: company, SIF, date.
        const Variant args[] = {c.company, c.sif, c.date};
        const Variant got = formataCodRastreabilidade(args);
        if (!c.expected)
            EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
        else
            EXPECT_EQ(got.toString().toStdString(), c.expected);
    }
}

// The last six digits are the date and those before them the SIF, so "2971150324" splits into 2971
// and 150324, and the company is added at the end. Text that does not fit this pattern comes back
// unchanged, but a null code or company gives NULL.
TEST(TraceabilityCode, ReformatsStoredCodes)
{
    struct Case {
        const char *name;
        Variant company, stored;
        const char *expected;
    } cases[] = {
        {"label digits", Variant::fromInt64(1), text("2971150324"), "2971-150324-01"},
        {"leading zeros", Variant::fromInt64(3), text("0075011224"), "0075-011224-03"},
        {"blanks trimmed", Variant::fromInt64(1), text(" 2971150324 "), "2971-150324-01"},
        {"other system", Variant::fromInt64(1), text("LT1234/2971"), "LT1234/2971"},
        {"too short", Variant::fromInt64(1), text("150324"), "150324"},
        {"null code", Variant::fromInt64(1), Variant::null(), nullptr},
        {"null company", Variant::null(), text("2971150324"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Variant args[] = {c.company, c.stored};
        const Variant got = reformataCodRastreabilidade(args);
        if (!c.expected)
            EXPECT_TRUE(got.isNull());
        else
            EXPECT_EQ(got.toString().toStdString(), c.expected);
    }
}

TEST(TraceabilityCode, StoredFormPrintsLikeTheComputedOne)
{
    // The numbers run from one to five digits: short ones need padding, and 45070 shows that the
    // date must be split off from the right, not after a fixed four digits.
    for (qint64 sif : {1, 75, 2971, 45070}) {
        for (const QDate &d : {QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2031, 7, 9)}) {
            SCOPED_TRACE(sif);
            EXPECT_EQ(reformatTraceabilityCode(7, storedTraceabilityCode(sif, d)), formatTraceabilityCode(7, sif, d));
        }
    }
}

} // namespace
