#pragma once

#include "core/variant.h"
#include "db/field.h"

#include <QStringList>

#include <vector>

namespace r20::db {

// The in-memory client data set: every row fetched at once, fields in result
// order, a cursor. Cells can be edited in memory (a lookup's check marks);
// nothing is ever written back to the database.
class DataSet {
public:
    DataSet() = default;
    DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows);

    bool isActive() const noexcept { return m_active; }
    void close(); // drops fields and rows

    const std::vector<Field> &fields() const noexcept { return m_fields; }
    std::vector<Field> &fields() noexcept { return m_fields; }
    int fieldCount() const noexcept { return int(m_fields.size()); }
    // Index of a field, names compared without regard to case; -1 when absent.
    int findField(const QString &name) const;
    // As findField, but a missing name raises "Field 'NAME' not found".
    int fieldIndex(const QString &name) const;
    const Field &field(int index) const { return m_fields.at(std::size_t(index)); }

    int rowCount() const noexcept { return int(m_rows.size()); }
    bool isEmpty() const noexcept { return m_rows.empty(); }

    // Cursor. recNo is 0-based; an empty set has recNo -1 and is both bof and eof.
    int recNo() const noexcept { return m_recNo; }
    void setRecNo(int row);
    bool bof() const noexcept { return m_bof; }
    bool eof() const noexcept { return m_eof; }
    void first();
    void last();
    void next();
    void prior();

    // Current row (the row must exist).
    const Variant &value(int field) const;
    const Variant &value(const QString &field) const { return value(fieldIndex(field)); }
    void setValue(int field, const Variant &v);
    void setValue(const QString &field, const Variant &v) { setValue(fieldIndex(field), v); }

    // Any row.
    const Variant &valueAt(int row, int field) const;
    void setValueAt(int row, int field, const Variant &v);
    const std::vector<Variant> &row(int row) const { return m_rows.at(std::size_t(row)); }

private:
    void checkRow(int row) const;

    std::vector<Field> m_fields;
    std::vector<std::vector<Variant>> m_rows;
    bool m_active = false;
    int m_recNo = -1;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace r20::db
