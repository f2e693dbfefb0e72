/*
 * Exercises an in-memory table with a cursor, together with the parameter lists that share its
 * case-blind name lookup. Rows go in through the constructor or appendRow and come back either at
 * the cursor, by field name, or by row and field number. The later tests look at storage: each
 * value must return with its tag, edits must not touch neighbouring values, repeated texts must
 * not be stored per cell, and a copy must survive changes to and closing of its source.
 */
#include "db/dataset.h"
#include "db/params.h"

#include "core/error.h"

#include "test_printers.h"

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::db;

namespace {
// Two rows with IDs 1 and 2. The mixed-case name Descricao lets the tests look it up in another
// spelling.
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
    // Running past the end sets eof but leaves the cursor on the last row, index 1, not on 2.
    EXPECT_EQ(ds.recNo(), 1);
    // The first prior goes from row 1 to row 0; the second has nowhere to go, so recNo stays 0
    // instead of becoming -1.
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);

    DataSet empty({{QStringLiteral("X"), FieldType::Int32}}, {});
    // Having fields is enough to be active. Without rows the cursor is at both ends at once, and
    // reading a value throws because there is no current row.
    EXPECT_TRUE(empty.isActive());
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_THROW(empty.value(0), Error);
}

TEST(DataSet, FieldLookupIgnoresCaseAndEditsStayInMemory)
{
    DataSet ds = sample();
    EXPECT_EQ(ds.findField(QStringLiteral("id")), 0);
    // findField answers -1 for an unknown name, while fieldIndex throws an error that names the
    // field, so only findField suits a mere question.
    EXPECT_EQ(ds.findField(QStringLiteral("nope")), -1);
    try {
        ds.fieldIndex(QStringLiteral("nope"));
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campo 'nope' não encontrado"));
    }
    // Row numbers start at 0. setValue writes to the row under the cursor, and valueAt(1, 0) reads
    // that same cell without using the cursor.
    ds.setRecNo(1);
    ds.setValue(QStringLiteral("ID"), Variant::fromInt32(9));
    EXPECT_EQ(ds.valueAt(1, 0).toInt64(), 9);
}

TEST(Params, NamesIgnoreCaseAndFirstOccurrenceWins)
{
    Params p;
    // byName adds the parameter when it isn't there yet. The second lookup, in capitals, must find
    // that entry rather than add another, hence one item.
    p.byName(QStringLiteral("id_linha_producao")).asFloat(3);
    EXPECT_EQ(p.byName(QStringLiteral("ID_LINHA_PRODUCAO")).value.toDouble(), 3.0);
    EXPECT_EQ(p.items().size(), 1u);

    ConnectionParams c;
    c.append(QStringLiteral("User_Name"), QStringLiteral("first"));
    c.append(QStringLiteral("USER_NAME"), QStringLiteral("second"));
    EXPECT_EQ(c.value(QStringLiteral("user_name")), QStringLiteral("first"));
    // setValue changes the existing first entry in place, as the front of the list shows.
    c.setValue(QStringLiteral("user_name"), QStringLiteral("x"));
    EXPECT_EQ(c.items().front().second, QStringLiteral("x"));
    // After the removal no spelling of the name may be found, so a second entry that differs only
    // in case can't stay behind.
    c.remove(QStringLiteral("USER_name"));
    EXPECT_FALSE(c.contains(QStringLiteral("User_Name")));
}

TEST(DataSet, EveryKindOfValueComesBackAsStored)
{
    const QDateTime noon(QDate(2024, 3, 15), QTime(12, 30, 45, 120), Qt::UTC);
    // The order matters: a value's index is its row, and the edits below address rows 0, 16, 17
    // and 20 by number. Several values sit beyond a narrower or signed type: 4000000000 doesn't
    // fit a signed 32-bit integer, nor 18000000000000000000 a signed 64-bit one. The byte array
    // gets its length explicitly because it starts with a zero byte.
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant::fromInt8(-8),
        Variant::fromUInt8(200),
        Variant::fromInt16(-30000),
        Variant::fromUInt16(65000),
        Variant::fromInt32(-2000000000),
        Variant::fromUInt32(4000000000u),
        Variant::fromInt64(-(std::int64_t(1) << 62)),
        Variant::fromUInt64(std::uint64_t(18000000000000000000ull)),
        Variant::fromSingle(1.25f),
        Variant::fromDouble(-0.1),
        Variant::fromCurrencyRaw(-123456789),
        Variant::fromBool(true),
        Variant::fromDateTime(noon),
        Variant::fromDate(QDate(1899, 12, 30)),
        Variant::fromString(QStringLiteral("FRIGORÍFICO, ação")),
        Variant::fromString(QString()),
        Variant::fromAnsiString(QStringLiteral("x")),
        Variant::fromOleStr(QStringLiteral("ole")),
        Variant::fromDecimal(QStringLiteral("-12345678901234567890.5")),
        Variant::fromBytes(QByteArray("\0\1\2\xff", 4)),
        Variant::fromBytes(QByteArray()),
        Variant::withType(VariantType::Error),
    };
    // One row per value, beside an odd-length text that puts the next text off its alignment.
    std::vector<std::vector<Variant>> rows;
    for (const Variant &v : values)
        rows.push_back({Variant::fromBytes(QByteArray("abc")), v});
    DataSet ds({{QStringLiteral("B"), FieldType::Blob}, {QStringLiteral("V"), FieldType::Unknown}}, rows);
    ASSERT_EQ(ds.rowCount(), int(std::size(values)));
    for (int r = 0; r < ds.rowCount(); ++r) {
        const Variant &want = values[r];
        const Variant got = ds.valueAt(r, 1);
        // Equality already needs the same tag; checking the type by itself tells a lost tag from a
        // changed value when a row fails.
        EXPECT_EQ(got.type(), want.type()) << "row " << r;
        EXPECT_EQ(got, want) << "row " << r << ": " << want.toString().toStdString();
        EXPECT_EQ(got.toString(), want.toString()) << "row " << r;
    }

    // Edits replace the value; the others stay as they were.
    ds.setValueAt(16, 1, Variant::fromString(QStringLiteral("outro texto, mais longo")));
    // A cell may change its kind: row 0 held an empty Variant and now takes an integer.
    ds.setValueAt(0, 1, Variant::fromInt32(7));
    EXPECT_EQ(ds.valueAt(16, 1).toString(), QStringLiteral("outro texto, mais longo"));
    EXPECT_EQ(ds.valueAt(0, 1), Variant::fromInt32(7));
    // The new text in row 16 has 23 characters where the old had 17, so writing it over the old
    // one would run into whatever follows. The empty text in row 17 and the decimal in row 20 must
    // be unharmed.
    EXPECT_EQ(ds.valueAt(17, 1), values[17]);
    EXPECT_EQ(ds.valueAt(20, 1), values[20]);
    // Fields 0 and 1 exist, so 2 is one past the end. This throws std::out_of_range, not the Error
    // that value gives on an empty set.
    EXPECT_THROW(ds.valueAt(0, 2), std::out_of_range);
}

TEST(DataSet, RowsAppendedOneByOneArePaddedOrCut)
{
    DataSet ds({{QStringLiteral("A"), FieldType::Int32}, {QStringLiteral("B"), FieldType::WideString}});
    EXPECT_TRUE(ds.isActive());
    EXPECT_TRUE(ds.eof());
    const Variant shortRow[] = {Variant::fromInt32(1)};
    const Variant longRow[] = {Variant::fromInt32(2), Variant::fromString(QStringLiteral("b")), Variant::fromInt32(3)};
    // The set was at eof while empty, so the first row has to clear that and become the current
    // one; the second must not move the cursor. The short row gets a Null for its missing field,
    // and the long one loses its third value.
    ds.appendRow(shortRow);
    ds.appendRow(longRow);
    ASSERT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.valueAt(0, 1).type(), VariantType::Null);
    EXPECT_EQ(ds.row(1), (std::vector<Variant>{Variant::fromInt32(2), Variant::fromString(QStringLiteral("b"))}));
}

// A result larger than any storage block: repeated texts, unique texts, texts
// beyond Latin-1 and long texts all come back, and a copy is independent.
TEST(DataSet, LargeResultsKeepEveryTextAndCopiesStandApart)
{
    const QString longText = QString(5000, QChar(u'x')) + QStringLiteral("fim");
    // Computes the expected text from row and field, so the checks need no second table. In the
    // third field every third row is a null string, which must read back as empty.
    auto textOf = [&](int r, int f) -> QString {
        switch (f) {
        case 0: return QStringLiteral("DESTINO %1").arg(r % 7);           // repeats: stored once
        case 1: return QStringLiteral("RASTREIO-%1").arg(r);              // never repeats
        case 2: return r % 3 ? QStringLiteral("CORTE №%1 ✓").arg(r % 5) : QString(); // beyond Latin-1
        default: return r % 1000 == 0 ? longText + QString::number(r) : QStringLiteral("açúcar");
        }
    };
    std::vector<Field> fields;
    for (const char *name : {"D", "R", "U", "L"})
        fields.push_back({QString::fromLatin1(name), FieldType::WideString});
    DataSet ds(fields);
    const int rows = 20000; // more than several blocks of cells and of texts
    for (int r = 0; r < rows; ++r) {
        const Variant row[] = {Variant::fromString(textOf(r, 0)), Variant::fromString(textOf(r, 1)),
                               Variant::fromString(textOf(r, 2)), Variant::fromString(textOf(r, 3))};
        ds.appendRow(row);
    }
    ASSERT_EQ(ds.rowCount(), rows);
    // 37 shares no factor with 3, 5 or 7, so the samples meet each repeated text. Among the long
    // texts they meet only row 0; row 1000 is read at the end of the test.
    for (int r = 0; r < rows; r += 37)
        for (int f = 0; f < 4; ++f)
            ASSERT_EQ(ds.valueAt(r, f).toString(), textOf(r, f)) << "row " << r << " field " << f;
    // The last sample is row 19980, so the final row is checked separately.
    ASSERT_EQ(ds.valueAt(rows - 1, 1).toString(), textOf(rows - 1, 1));
    // Repeated texts are held once: with the cells (16 bytes, a block at most
    // unused), far below one UTF-16 copy per cell.
    std::size_t utf16 = 0;
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < 4; ++f)
            utf16 += std::size_t(textOf(r, f).size()) * 2;
    // The cells may take (80000 + 8192) * 16 = 1411072 bytes. The texts would need 1604494 bytes
    // as UTF-16, and a quarter is about 401000. The unique and long ones alone have about 369000
    // characters, so the limit holds only if repeats are shared and Latin-1 text takes one byte
    // per character.
    EXPECT_LT(ds.storedBytes(), (std::size_t(rows) * 4 + 8192) * 16 + utf16 / 4);

    DataSet copy = ds;
    // Row 5 held DESTINO 5, and the new text is one that other rows already use. Row 6 had an
    // empty text and gets one found nowhere else. So both a shared and a new text are tried on the
    // copy.
    copy.setValueAt(5, 0, Variant::fromString(QStringLiteral("DESTINO 2")));
    copy.setValueAt(6, 2, Variant::fromString(QStringLiteral("outro ✓")));
    EXPECT_EQ(copy.valueAt(5, 0).toString(), QStringLiteral("DESTINO 2"));
    EXPECT_EQ(copy.valueAt(6, 2).toString(), QStringLiteral("outro ✓"));
    EXPECT_EQ(ds.valueAt(5, 0).toString(), textOf(5, 0));
    EXPECT_EQ(ds.valueAt(6, 2).toString(), textOf(6, 2));
    // Closing the source must not take away texts the copy still refers to, neither a short
    // repeated one nor the long one of more than 5000 characters in row 1000.
    ds.close();
    EXPECT_EQ(copy.valueAt(rows - 1, 3).toString(), textOf(rows - 1, 3));
    EXPECT_EQ(copy.valueAt(1000, 3).toString(), textOf(1000, 3));
}
