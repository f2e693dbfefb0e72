#pragma once

// Statements of the R20 report, in Oracle SQL. Each is a file of
// src/report_sql, built into the library as a resource, and goes to the
// database exactly as the file holds it (its final line break aside). The
// production-order lookup and the order selection are assembled from pieces:
// in their files a line "-- @name" opens the piece called name.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace r20::report {

// The report's scratch lists (CLAUSULA_IN keys), which its statements read
// by number (`chave = 1`); whoever fills a list for them uses these.
inline constexpr int kListaOrdens = 1;         // production orders: typed, else those the filters select
inline constexpr int kListaTiposPeca = 2;      // cut types: 1 traseiro, 2 ponta de agulha, 3 dianteiro
inline constexpr int kListaDestinos = 3;       // destination siglas
inline constexpr int kListaOrdensSemSaida = 4; // orders with entries but no output

} // namespace r20::report

namespace r20::report::sql {

// The text of the statement <name>.sql; an unknown name raises Error.
const QString &statement(QStringView name);

// The names of the statements that stand whole (files without pieces), sorted.
QStringList names();

// The piece "-- @piece" of the statement file <name>.sql, without the line
// break that ends it; an unknown name or piece raises Error.
const QString &piece(QStringView name, QStringView piece);

} // namespace r20::report::sql
