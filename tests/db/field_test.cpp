/*
 * Checks how a declared column type text becomes a field type: whole NUMBERs grow from Int8 to
 * Int64 with their precision and turn Bcd past 18 digits or with no precision given, a scale makes
 * a Double, and unrecognised text gives Unknown.
 */
#include "db/field.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using namespace r20::db;

TEST(Field, OracleNumbersMapByPrecisionAndScale)
{
    struct Case {
        const char *declared;
        FieldType type;
    };
    const Case cases[] = {
        {"NUMBER(2)", FieldType::Int8},       {"NUMBER(1,0)", FieldType::Int8},   {"NUMBER(3)", FieldType::Int16},
        {"NUMBER(4)", FieldType::Int16},      {"NUMBER(5)", FieldType::Int32},    {"NUMBER(8)", FieldType::Int32},
        {"NUMBER(10)", FieldType::Int64},     {"NUMBER(12,3)", FieldType::Double}, {"NUMBER(38,1)", FieldType::Double},
        {"NUMBER", FieldType::Bcd},           {"NUMBER(19)", FieldType::Bcd},   {"NUMBER(18)", FieldType::Int64},
        {"DATE", FieldType::DateTime},        {"VARCHAR2(60)", FieldType::WideString}, {"BLOB", FieldType::Blob},
        {"something", FieldType::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fieldForDeclaredType(QStringLiteral("C"), QString::fromLatin1(c.declared)).type, c.type) << c.declared;
    // Lower case is accepted, and the 60 in parentheses becomes the size.
    EXPECT_EQ(fieldForDeclaredType(QStringLiteral("C"), QStringLiteral("varchar2(60)")).size, 60);
}
