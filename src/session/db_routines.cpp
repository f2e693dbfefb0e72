/*
 * Runs small statements for the windows, with a new query for each call. The overloads without a
 * connection find it through Global_Library and forward to those that take one. Values travel as
 * bound parameters, while table and column names are pasted into the text. The CLAUSULA_IN
 * routines work on lists told apart by a key: inserting only adds rows, so a list that is to be
 * refilled has to be emptied first.
 */
#include "session/db_routines.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "db/query.h"
#include "session/global_library.h"
#include "session/bitmap.h"

#include <cmath>

namespace r20::session {

namespace {

// Global_Library is null outside the module's lifetime; the exception gives such a call a readable
// message instead of a null dereference.
db::Connection &mainConnection()
{
    if (!Global_Library)
        throw Error(QStringLiteral("O módulo de dados não existe."));
    return Global_Library->DBXConnection;
}

} // namespace

QString fieldText(const Variant &value)
{
    const FormatSettings &fs = FormatSettings::current();
    switch (value.type()) {
    case VariantType::Empty:
    case VariantType::Null: return QString();
    case VariantType::Single:
    case VariantType::Double:
    case VariantType::Currency: {
        // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives 0.3, and trailing zeros
        // are dropped. Large values switch to an exponent: 1e15 becomes 1e+15.
        QString t = QString::number(value.toDouble(), 'g', 15);
        if (fs.decimalSeparator != QLatin1Char('.'))
            t.replace(QLatin1Char('.'), fs.decimalSeparator);
        return t;
    }
    case VariantType::Date: {
        const QDateTime dt = value.toDateTime();
        // Midnight stands for "no time given", so a timestamp at exactly 00:00:00 also shows as a
        // plain date.
        return dt.time() == QTime(0, 0) ? fs.formatDate(dt.date()) : fs.formatDateTime(dt);
    }
    default: return value.toString();
    }
}

std::optional<QImage> GetLogotipoEmpresa()
{
    // Unlike mainConnection, a missing data module is no error here; it counts as having no logo.
    if (!Global_Library)
        return std::nullopt;
    return GetLogotipoEmpresa(Global_Library->DBXConnection);
}

std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection) noexcept
{
    // The logo is decoration: whatever goes wrong, the report goes on without it.
    try {
        db::Query q(connection);
        q.sql() = QStringList{QStringLiteral("SELECT LOGOTIPO FROM VANDO_FIS.EMPRESA"),
                              QStringLiteral(" WHERE CODIGO_EMPRESA = VANDO.PKG_VANDO.GET_EMPRESA")};
        const db::DataSet ds = q.open();
        if (ds.isEmpty())
            return std::nullopt;
        const Variant &logo = ds.valueAt(0, 0);
        if (logo.isNull())
            return std::nullopt;
        return decodeWindowsBitmap(logo.toBytes());
    } catch (...) {
        return std::nullopt;
    }
}

Variant BuscaValorColuna(const QString &Tabela, const QString &Coluna, const QString &ColunaChave,
                         const QString &Condicao, const Variant &Valor)
{
    return BuscaValorColuna(mainConnection(), Tabela, Coluna, ColunaChave, Condicao, Valor);
}

Variant BuscaValorColuna(db::Connection &connection, const QString &Tabela, const QString &Coluna,
                         const QString &ColunaChave, const QString &Condicao, const Variant &Valor)
{
    db::Query q(connection);
    // SQL cannot bind identifiers, so the names become part of the statement; only the key value
    // is a parameter.
    q.sql().append(QStringLiteral("SELECT ") + Coluna + QStringLiteral(" FROM ") + Tabela + QStringLiteral(" WHERE ")
                   + ColunaChave + QStringLiteral(" = :1"));
    // The parentheses keep an OR inside Condicao from widening the search: without them, key = :1
    // AND a = 1 OR b = 2 would also match rows with another key.
    if (!Condicao.isEmpty())
        q.sql().append(QStringLiteral("AND (") + Condicao + QLatin1Char(')'));
    q.paramByName(QStringLiteral("1")).setValue(Valor);
    const db::DataSet ds = q.open();
    if (ds.isEmpty())
        return Variant::null();
    // The result is text whatever the column's type. A NULL column goes through fieldText as an
    // empty string and so does not take the null return used when no row matches.
    return Variant::fromString(fieldText(ds.valueAt(0, 0)));
}

Variant GetEmpresaAtual() { return GetEmpresaAtual(mainConnection()); }

Variant GetEmpresaAtual(db::Connection &connection)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("select VANDO.PKG_VANDO.Get_Empresa EMPRESA from dual"));
    db::DataSet ds = q.open();
    ds.first();
    const Variant &v = ds.value(QStringLiteral("EMPRESA"));
    // A value that arrives as a non-integral type is rounded rather than truncated, so 2.9999999
    // gives company 3, not 2.
    if (v.isIntegral())
        return Variant::fromInt32(std::int32_t(v.toInt64()));
    return Variant::fromInt32(std::int32_t(std::llround(v.toDouble())));
}

QDateTime GetDataHoraServidor() { return GetDataHoraServidor(mainConnection()); }

QDateTime GetDataHoraServidor(db::Connection &connection)
{
    db::Query q(connection);
    // The quotes keep the alias in mixed case; Oracle would fold an unquoted one to DATA.
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    db::DataSet ds = q.open();
    ds.first();
    return ds.value(QStringLiteral("Data")).toDateTime();
}

void LimpaClausulaIn(std::int32_t Chave) { LimpaClausulaIn(mainConnection(), Chave); }

// A key with no rows is no error: the DELETE then simply removes nothing.
void LimpaClausulaIn(db::Connection &connection, std::int32_t Chave)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("DELETE VANDO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).asInteger(Chave);
    q.execSql();
}

void InsereClausulaIn(std::int32_t Chave, const Variant &Valor) { InsereClausulaIn(mainConnection(), Chave, Valor); }

void InsereClausulaIn(db::Connection &connection, std::int32_t Chave, const Variant &Valor)
{
    QString column;
    // The variant's type, not its content, picks the column: the integer 7 goes to NUMERO, the
    // text "7" to CARACTER. Null and empty variants reach the default and throw.
    switch (Valor.type()) {
    case VariantType::SmallInt:
    case VariantType::Integer:
    case VariantType::Byte:
    case VariantType::Single:
    case VariantType::Double:
    case VariantType::Currency: column = QStringLiteral("NUMERO ) "); break;
    case VariantType::Date: column = QStringLiteral("DATA )"); break;
    case VariantType::AnsiString:
    case VariantType::UString: column = QStringLiteral("CARACTER ) "); break;
    default: throw Error(QStringLiteral("Tipo de dado inválido!"));
    }
    db::Query q(connection);
    // The column piece also closes the parenthesis opened before it, giving ( CHAVE , NUMERO )
    // VALUES ( :CHAVE , :DADOS ) for a number.
    q.sql() = QStringList{QStringLiteral("INSERT INTO VANDO.CLAUSULA_IN ( CHAVE , "), column,
                          QStringLiteral("VALUES ( :CHAVE , :DADOS )")};
    q.paramByName(QStringLiteral("CHAVE")).asInteger(Chave);
    q.paramByName(QStringLiteral("DADOS")).setValue(Valor);
    q.execSql();
}

} // namespace r20::session
