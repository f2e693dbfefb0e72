#pragma once

#include "core/variant.h"

#include <QDate>
#include <QString>

#include <vector>

namespace r20::db {

// A named statement parameter. Its type is the tag of its value: "bound as
// integer" is Variant::fromInt32, "as floating-point" fromDouble, "as date"
// fromDate, and so on.
struct Param {
    QString name;
    Variant value; // Empty until bound

    void setValue(const Variant &v) { value = v; }
    void asInteger(std::int32_t v) { value = Variant::fromInt32(v); }
    void asFloat(double v) { value = Variant::fromDouble(v); }
    void asDate(const QDate &v) { value = Variant::fromDate(v); }
    void asDateTime(const QDateTime &v) { value = Variant::fromDateTime(v); }
    void asString(const QString &v) { value = Variant::fromString(v); }
    void clear() { value = Variant::null(); }
};

// Parameters by name; names compare without regard to case, so one name used
// several times in a statement takes one value.
class Params {
public:
    Param *find(const QString &name);
    const Param *find(const QString &name) const;
    // The parameter of that name, created when missing.
    Param &byName(const QString &name);
    void clear() { m_items.clear(); }
    const std::vector<Param> &items() const noexcept { return m_items; }

private:
    std::vector<Param> m_items;
};

// The ordered name=value list of a connection; names compare without regard
// to case and the first occurrence of a name is the one that counts.
class ConnectionParams {
public:
    bool contains(const QString &name) const;
    QString value(const QString &name) const; // empty when absent
    void setValue(const QString &name, const QString &value); // replaces the first occurrence or appends
    void append(const QString &name, const QString &value);   // keeps earlier occurrences first
    void remove(const QString &name);                         // every occurrence
    void clear() { m_items.clear(); }
    const std::vector<std::pair<QString, QString>> &items() const noexcept { return m_items; }

private:
    std::vector<std::pair<QString, QString>> m_items;
};

} // namespace r20::db
