#include "db/dataset.h"
#include "db/params.h"

#include "core/error.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::db;

namespace {
DataSet sample()
{
    std::vector<Field> fields{{QStringLiteral("ID"), FieldType::Int32}, {QStringLiteral("Descricao"), FieldType::WideString}};
    std::vector<std::vector<Variant>> rows{{Variant::fromInt32(1), Variant::fromString(QStringLiteral("a"))},
                                           {Variant::fromInt32(2), Variant::fromString(QStringLiteral("b"))}};
    return DataSet(std::move(fields), std::move(rows));
}
} // namespace

TEST(DataSet, CursorWalksRowsAndStopsAtTheEnds)
{
    DataSet ds = sample();
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.value(QStringLiteral("descricao")).toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ds.recNo(), 1);
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);

    DataSet empty({{QStringLiteral("X"), FieldType::Int32}}, {});
    EXPECT_TRUE(empty.isActive());
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_THROW(empty.value(0), Error);
}

TEST(DataSet, FieldLookupIgnoresCaseAndEditsStayInMemory)
{
    DataSet ds = sample();
    EXPECT_EQ(ds.findField(QStringLiteral("id")), 0);
    EXPECT_EQ(ds.findField(QStringLiteral("nope")), -1);
    try {
        ds.fieldIndex(QStringLiteral("nope"));
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campo 'nope' não encontrado"));
    }
    ds.setRecNo(1);
    ds.setValue(QStringLiteral("ID"), Variant::fromInt32(9));
    EXPECT_EQ(ds.valueAt(1, 0).toInt64(), 9);
}

TEST(Params, NamesIgnoreCaseAndFirstOccurrenceWins)
{
    Params p;
    p.byName(QStringLiteral("id_linha_producao")).asFloat(3);
    EXPECT_EQ(p.byName(QStringLiteral("ID_LINHA_PRODUCAO")).value.toDouble(), 3.0);
    EXPECT_EQ(p.items().size(), 1u);

    ConnectionParams c;
    c.append(QStringLiteral("User_Name"), QStringLiteral("first"));
    c.append(QStringLiteral("USER_NAME"), QStringLiteral("second"));
    EXPECT_EQ(c.value(QStringLiteral("user_name")), QStringLiteral("first"));
    c.setValue(QStringLiteral("user_name"), QStringLiteral("x"));
    EXPECT_EQ(c.items().front().second, QStringLiteral("x"));
    c.remove(QStringLiteral("USER_name"));
    EXPECT_FALSE(c.contains(QStringLiteral("User_Name")));
}
