#pragma once

// The small database tasks the windows share. Each runs on
// Global_Library->DBXConnection (or the connection given) with a query of its
// own that is gone when it returns, also on failure; none keeps state.

#include "core/variant.h"
#include "db/connection.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace r20::session {

// The current company's logo (VANDO_FIS.EMPRESA.LOGOTIPO, a Windows bitmap);
// nullopt for no row, NULL, unreadable data or any error on the way. Never throws.
std::optional<QImage> GetLogotipoEmpresa();
std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection) noexcept;

// SELECT <Coluna> FROM <Tabela> WHERE <ColunaChave> = :1 [AND (<Condicao>)]
// with :1 bound to the key with its own type. The names and the condition are
// the program's own text, never the user's. Returns the first column of the
// first row as text, or null when no row matches.
Variant BuscaValorColuna(const QString &Tabela, const QString &Coluna, const QString &ColunaChave,
                         const QString &Condicao, const Variant &Valor);
Variant BuscaValorColuna(db::Connection &connection, const QString &Tabela, const QString &Coluna,
                         const QString &ColunaChave, const QString &Condicao, const Variant &Valor);

// The session's current company as a 32-bit integer variant.
Variant GetEmpresaAtual();
Variant GetEmpresaAtual(db::Connection &connection);

// The database server's clock (whole seconds).
QDateTime GetDataHoraServidor();
QDateTime GetDataHoraServidor(db::Connection &connection);

// Empties list `Chave` of the scratch table VANDO.CLAUSULA_IN.
void LimpaClausulaIn(std::int32_t Chave);
void LimpaClausulaIn(db::Connection &connection, std::int32_t Chave);

// Adds Valor to list Chave: NUMERO for 16/32-bit signed and 8-bit unsigned
// integers, floats and currency, DATA for dates, CARACTER for text. Any other
// tag raises "Tipo de dado inválido!" before anything is sent.
void InsereClausulaIn(std::int32_t Chave, const Variant &Valor);
void InsereClausulaIn(db::Connection &connection, std::int32_t Chave, const Variant &Valor);

// A value as the data set's AsString gives it: integers plain, floats with the
// user's decimal separator, dates dd/mm/yyyy (with hh:mm:ss when not midnight).
QString fieldText(const Variant &value);

} // namespace r20::session
