#pragma once

// The plant's traceability code. Labels store it as digits, SIF followed by
// the slaughter date as DDMMYY ("2971150324"); reports print it as
// SSSS-DDMMYY-EE: the SIF zero-padded to at least 4 digits, the date, and the
// company code zero-padded to at least 2 digits ("2971-150324-01").

#include "core/variant.h"

#include <QDate>
#include <QString>

#include <optional>
#include <span>

namespace r20::plantdb {

// The printed code; empty when the SIF or the company is negative or the date invalid.
QString formatTraceabilityCode(qint64 company, qint64 sif, const QDate &slaughterDate);

// The stored (label) form of the same code.
QString storedTraceabilityCode(qint64 sif, const QDate &slaughterDate);

// A stored code in printed form: digits-only codes of at least 7 digits are
// read as SIF + DDMMYY and printed with the company; any other text (a code
// from another system) prints trimmed as it stands.
QString reformatTraceabilityCode(qint64 company, const QString &stored);

// The database functions FORMATA_COD_RASTREABILIDADE (company, SIF, date) and
// REFORMATA_COD_RASTREABILIDADE (company, stored code). A NULL argument, or one
// that is not a whole number / a date, gives NULL, as the package functions do.
Variant formataCodRastreabilidade(std::span<const Variant> args);
Variant reformataCodRastreabilidade(std::span<const Variant> args);

} // namespace r20::plantdb
