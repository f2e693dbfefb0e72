/*
 * Runs the session routines against a scratch plant database and compares what they return or
 * leave in the tables with expected text. The fixture opens one connection per test and publishes
 * its library through Global_Library, which lets routines called without a connection argument
 * reach it. Rows written by a routine are read back through a separate query, so a result does not
 * rest on the routine's own word. Most tests walk a table of cases and print the case name on
 * failure. The bitmap decoder is also tested alone, without a database.
 */
#include "core/error.h"
#include "core/format_settings.h"
#include "db/query.h"
#include "plantdb/plantdb.h"
#include "session/global_library.h"
#include "session/bitmap.h"
#include "session/db_routines.h"

#include "plant.h"
#include "test_printers.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::session;

namespace {

// Encodes a one-colour image in memory with Qt's BMP writer. The tests start from this valid file
// and then damage chosen bytes.
QByteArray bmpOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x40, 0x60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Overwrites four existing bytes, lowest first, which is how BMP headers store integers: 100000 is
// 0x000186A0 and becomes A0 86 01 00. The array must already reach at + 3.
void putLE32(QByteArray &d, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char((v >> (8 * i)) & 0xFF);
}

class RoutinesTest : public ::testing::Test {
protected:
    // Everything the session setup reads must be in place before open(): the installed plant
    // routines, the role password in the environment and the connection parameters.
    void SetUp() override
    {
        // Numbers read back as text follow the format settings: Brazilian here.
        FormatSettings::setCurrent(FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)));
        plantdb::install();
        qputenv("R20_SENHA_ROLE", test::kRolePassword);
        library = std::make_unique<TGlobal_Library>();
        Global_Library = library.get();
        auto &p = library->DBXConnection.params();
        p.setValue(QStringLiteral("Database"), plant.path);
        p.setValue(QStringLiteral("User_Name"), QString::fromLatin1(test::kUser));
        p.setValue(QStringLiteral("Password"), QString::fromLatin1(test::kPassword));
        // Opening makes this the session's company; the company and logo tests below count on it
        // being 1.
        p.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        library->DBXConnection.open();
    }
    void TearDown() override
    {
        // Cleared before the library is destroyed, so the global pointer does not dangle between
        // tests.
        Global_Library = nullptr;
        library.reset();
    }

    // Rows of one CLAUSULA_IN key as "NUMERO|DATA|CARACTER" (empty for NULL).
    QStringList clausulaIn(int chave)
    {
        db::Query q(library->DBXConnection);
        // The ordering makes the returned list comparable when a key has several rows.
        q.setSql(QStringLiteral("SELECT NUMERO, DATA, CARACTER FROM VANDO.CLAUSULA_IN WHERE CHAVE = :k ORDER BY NUMERO, CARACTER"));
        q.paramByName(QStringLiteral("k")).asInteger(chave);
        db::DataSet ds = q.open();
        QStringList rows;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 3; ++c)
                cells << (ds.valueAt(r, c).isNull() ? QString() : fieldText(ds.valueAt(r, c)));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Declared before the library and so destroyed after it: the database outlives the connection.
    // The lookup test needs product 4711 among these rows.
    test::Plant plant{{.rows = test::PlantRows::Companies}};
    std::unique_ptr<TGlobal_Library> library;
};

} // namespace

// A value goes into one of three columns according to its type, and the other two stay NULL:
// numbers give "1234||", dates "|05/03/2024|", text "||MI". Fractions come back with a comma
// because fieldText follows the Brazilian settings from SetUp.
TEST_F(RoutinesTest, InsereClausulaInPicksTheColumnByTheTypeTag)
{
    const struct {
        const char *name;
        Variant value;
        const char *row;
    } cases[] = {
        {"Integer", Variant::fromInt32(1234), "1234||"},
        {"SmallInt", Variant::fromInt16(-7), "-7||"},
        {"Byte (cut type)", Variant::fromUInt8(3), "3||"},
        {"Single", Variant::fromSingle(2.5f), "2,5||"},
        {"Double", Variant::fromDouble(1.25), "1,25||"},
        {"Currency", Variant::fromCurrency(10.5), "10,5||"},
        {"Date", Variant::fromDate(QDate(2024, 3, 5)), "|05/03/2024|"},
        {"AnsiString", Variant::fromAnsiString(QStringLiteral("MI")), "||MI"},
        {"UString", Variant::fromString(QStringLiteral("ME")), "||ME"},
    };
    // The cases use keys 101 to 109, one apiece, so each read finds a single row and a failed case
    // cannot disturb the next.
    int key = 100;
    for (const auto &c : cases) {
        ++key;
        InsereClausulaIn(key, c.value);
        EXPECT_EQ(clausulaIn(key), QStringList{QString::fromLatin1(c.row)}) << c.name;
    }
}

TEST_F(RoutinesTest, InsereClausulaInRefusesOtherTagsBeforeSendingAnything)
{
    // An accepted value goes in first under the same key. If the final read still shows just this
    // row, the refused values neither added nor removed anything.
    InsereClausulaIn(7, Variant::fromInt32(1));
    const VariantType refused[] = {VariantType::Empty,   VariantType::Null,   VariantType::Boolean, VariantType::ShortInt,
                                   VariantType::Word,    VariantType::LongWord, VariantType::Int64, VariantType::UInt64,
                                   VariantType::OleStr,  VariantType::Decimal, VariantType::Dispatch, VariantType::Unknown,
                                   VariantType::Error,   VariantType::Bytes};
    // Near relatives of accepted types are refused too: Int64 although Int32 passes, OleStr
    // although the other two string types pass.
    for (const VariantType t : refused) {
        try {
            InsereClausulaIn(7, Variant::withType(t));
            ADD_FAILURE() << variantTypeName(t).toStdString() << ": accepted";
        } catch (const DbError &) {
            // This handler stands before the general one, so an error raised by the database
            // counts as a failure. The refusal has to come from the routine's own type check.
            ADD_FAILURE() << variantTypeName(t).toStdString() << ": reached the database";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Tipo de dado inválido!")) << variantTypeName(t).toStdString();
        }
    }
    EXPECT_EQ(clausulaIn(7), QStringList{QStringLiteral("1||")});
}

// Key 1 gets two rows to show that the whole key is emptied, not just one row, and key 2 shows
// that its neighbours survive.
TEST_F(RoutinesTest, LimpaClausulaInEmptiesOnlyItsKey)
{
    EXPECT_NO_THROW(LimpaClausulaIn(55)); // nothing to delete
    InsereClausulaIn(1, Variant::fromInt32(10));
    InsereClausulaIn(1, Variant::fromInt32(11));
    InsereClausulaIn(2, Variant::fromString(QStringLiteral("MI")));
    LimpaClausulaIn(1);
    EXPECT_TRUE(clausulaIn(1).isEmpty());
    EXPECT_EQ(clausulaIn(2), QStringList{QStringLiteral("||MI")});
}

// The result is text even for a numeric column, and a null Variant when no row matches. An empty
// condition adds no restriction; a filled one must hold together with the key, so ID_GRUPO = 3
// hides product 4711. The key may arrive as a double, an integer or text.
TEST_F(RoutinesTest, BuscaValorColunaReturnsTextOrNull)
{
    const struct {
        const char *name;
        const char *column, *keyColumn, *condition;
        Variant key;
        Variant expected;
    } cases[] = {
        {"text column", "DESCRICAO", "CODIGO_PRODUTO", "", Variant::fromDouble(4711), Variant::fromString(QStringLiteral("PICANHA"))},
        {"numeric column as text", "CODIGO_MATERIAL", "CODIGO_PRODUTO", "", Variant::fromInt32(4711), Variant::fromString(QStringLiteral("7"))},
        {"no match", "DESCRICAO", "CODIGO_PRODUTO", "", Variant::fromInt32(1), Variant::null()},
        {"condition holds", "DESCRICAO", "CODIGO_PRODUTO", "ID_GRUPO = 2", Variant::fromInt32(4711),
         Variant::fromString(QStringLiteral("PICANHA"))},
        {"condition fails", "DESCRICAO", "CODIGO_PRODUTO", "ID_GRUPO = 3", Variant::fromInt32(4711), Variant::null()},
        {"key text bound as text", "CODIGO_PRODUTO", "DESCRICAO", "", Variant::fromString(QStringLiteral("PICANHA")),
         Variant::fromString(QStringLiteral("4711"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuscaValorColuna(QStringLiteral("VANDO_VEN.PRODUTO"), QString::fromLatin1(c.column),
                                   QString::fromLatin1(c.keyColumn), QString::fromLatin1(c.condition), c.key),
                  c.expected)
            << c.name;
    // An unknown table raises an error instead of returning null, so callers can tell a failed
    // query from a missing row.
    EXPECT_THROW(BuscaValorColuna(QStringLiteral("VANDO_VEN.NO_SUCH"), QStringLiteral("X"), QStringLiteral("Y"), QString(),
                                  Variant::fromInt32(1)),
                 DbError);
}

TEST_F(RoutinesTest, CompanyAndServerClock)
{
    EXPECT_EQ(GetEmpresaAtual(), Variant::fromInt32(1));
    EXPECT_EQ(GetEmpresaAtual().type(), VariantType::Integer);

    // Server time carries whole seconds: a reading taken at 12:00:05.900 comes back as 12:00:05,
    // earlier than the moment before the call. The two seconds on either side absorb that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QDateTime server = GetDataHoraServidor();
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    const QDateTime serverLocal(server.date(), server.time()); // compared as wall-clock time
    EXPECT_EQ(server.time().msec(), 0);
    EXPECT_LE(QDateTime(before.date(), before.time()), serverLocal);
    EXPECT_GE(QDateTime(after.date(), after.time()), serverLocal);
}

TEST_F(RoutinesTest, LogoPresentAbsentOrUnreadable)
{
    const QByteArray good = bmpOf(40, 20);
    // QByteArray copies share their data until written to, so altering this one leaves the valid
    // bitmap intact.
    QByteArray huge = good;
    // The file header takes 14 bytes and the width sits 4 bytes into the next header, hence offset
    // 18; the height follows at 22. At 100000 by 100000 the pixels would need gigabytes, so the
    // size must be refused before memory is reserved for it.
    putLE32(huge, 18, 100000); // width
    putLE32(huge, 22, 100000); // height
    QByteArray badDepth = good;
    // Offset 28 holds the low byte of the bits per pixel, and 7 is not a depth the BMP format
    // knows.
    badDepth[28] = 7;
    const struct {
        const char *name;
        std::optional<QByteArray> logo;
        bool expected;
    } cases[] = {
        {"valid bitmap", good, true},
        {"NULL", std::nullopt, false},
        {"not a bitmap", QByteArray("GIF89a this is no bitmap at all, not even close"), false},
        {"truncated", good.left(good.size() / 2), false},
        {"header only", good.left(30), false},
        {"absurd dimensions", huge, false},
        {"impossible bit depth", badDepth, false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        // The row changes while the connection stays open, so the routine has to read the logo
        // afresh on every call.
        plant.setLogo(1, c.logo);
        const std::optional<QImage> logo = GetLogotipoEmpresa();
        EXPECT_EQ(logo.has_value(), c.expected) << c.name;
        // The guard keeps a wrongly missing logo from being dereferenced; the check above has
        // already reported it.
        if (logo && c.expected) {
            EXPECT_EQ(logo->size(), QSize(40, 20)) << c.name;
        }
    }

    // A company without a row, and a closed connection: none, never an error.
    runSetEmpresa(library->DBXConnection, 0);
    // Company 1 gets its valid logo back, so the empty result can only come from the session now
    // being on company 0.
    plant.setLogo(1, good);
    EXPECT_FALSE(GetLogotipoEmpresa().has_value());
    library->DBXConnection.close();
    EXPECT_FALSE(GetLogotipoEmpresa().has_value());
}

TEST(Bitmap, DecodesOnlySaneBitmaps)
{
    const QByteArray good = bmpOf(3, 2);
    ASSERT_TRUE(decodeWindowsBitmap(good).has_value());
    // Pixel (2, 1) is the far corner of the 3 by 2 image, so decoding has to reach the last column
    // and row.
    EXPECT_EQ(decodeWindowsBitmap(good)->pixelColor(2, 1), QColor(0x20, 0x40, 0x60));
    // Every cut of a valid bitmap is refused or decoded, never a crash.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(decodeWindowsBitmap(good.left(n)).has_value()) << "first " << n << " bytes";
}
