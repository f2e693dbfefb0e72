#pragma once

#include <QString>

#include <cstdint>

namespace r20::db {

// Field types of a data set. Number columns map by their declared precision
// and scale: scale > 0 -> Double; scale 0 with precision 1-2 -> Int8, 3-4 ->
// Int16, 5-8 -> Int32; other numbers keep the backend's default (Int64 for
// whole numbers up to 18 digits, Bcd otherwise). Dates are date-time stamps.
enum class FieldType : std::uint8_t {
    Unknown,
    Int8,
    Int16,
    Int32,
    Int64,
    Double,
    Bcd,      // exact decimal of the backend; values arrive as Double (or Int64 when whole and large)
    DateTime, // SQL time stamp
    String,
    WideString,
    Blob,
};

QString fieldTypeName(FieldType type);

// How a field takes part in statements a provider would generate to write changes back.
enum class ProviderFlag : std::uint8_t {
    InUpdate = 1,
    InWhere = 2,
    InKey = 4,
    Hidden = 8,
};
using ProviderFlags = std::uint8_t;
constexpr ProviderFlags kDefaultProviderFlags = std::uint8_t(ProviderFlag::InUpdate) | std::uint8_t(ProviderFlag::InWhere);

struct Field {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;      // characters for text
    int precision = 0; // digits for numbers
    int scale = 0;
    ProviderFlags providerFlags = kDefaultProviderFlags;
    bool required = false;
};

// Field type of a number column by its precision and scale, as the rules above
// say; a precision of 0 or less stands for an unknown one (Bcd).
FieldType numberFieldType(int precision, int scale);

// Field type for a column declared in Oracle terms ("NUMBER(10,2)", "VARCHAR2(60)",
// "DATE", "BLOB"); fills size, precision and scale. Unknown when not recognised.
Field fieldForDeclaredType(const QString &name, const QString &declaredType);

} // namespace r20::db
