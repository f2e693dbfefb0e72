#pragma once

#include "core/variant.h"
#include "db/field.h"

#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

namespace r20::db {

// The in-memory client data set: every row fetched at once, fields in result
// order, a cursor. Cells can be edited in memory (a lookup's check marks);
// nothing is ever written back to the database.
//
// Rows are stored compactly: one fixed-size cell per value, texts and bytes
// in one buffer of the data set, so a large result holds no object per cell.
// Values are handed out as Variants built on demand.
class DataSet {
public:
    DataSet() = default;
    DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows);
    // An open data set without rows, filled with appendRow.
    explicit DataSet(std::vector<Field> fields);

    // Adds a row; missing values at its end are null, extra ones are dropped.
    void appendRow(std::span<const Variant> values);
    void reserveRows(int rows);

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

    int rowCount() const noexcept { return m_rowCount; }
    bool isEmpty() const noexcept { return m_rowCount == 0; }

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
    Variant value(int field) const;
    Variant value(const QString &field) const { return value(fieldIndex(field)); }
    void setValue(int field, const Variant &v);
    void setValue(const QString &field, const Variant &v) { setValue(fieldIndex(field), v); }

    // Any row.
    Variant valueAt(int row, int field) const;
    void setValueAt(int row, int field, const Variant &v);
    std::vector<Variant> row(int row) const;

    // Bytes held for the rows (cells and their texts), for the benchmarks.
    std::size_t storedBytes() const noexcept;

private:
    // One value: its type, and either the value itself or where its text or
    // bytes lie in m_heap.
    struct Cell {
        VariantType type = VariantType::Null;
        std::uint32_t length = 0; // texts: UTF-16 units; bytes: bytes
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double real;
            std::uint64_t offset; // into m_heap
        };
        Cell() : integer(0) {}
    };
    static_assert(sizeof(Cell) == 16);

    void checkRow(int row) const;
    const Cell &cell(int row, int field) const;
    Cell encode(const Variant &v);
    Variant decode(const Cell &c) const;

    std::vector<Field> m_fields;
    std::vector<Cell> m_cells; // row after row, fieldCount() cells each
    std::vector<char> m_heap;  // texts (UTF-16, 2-byte aligned) and bytes
    int m_rowCount = 0;
    bool m_active = false;
    int m_recNo = -1;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace r20::db
