#pragma once

#include "core/variant.h"
#include "db/field.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace r20::db {

// The in-memory client data set: every row fetched at once, fields in result
// order, a cursor. Cells can be edited in memory (a lookup's check marks);
// nothing is ever written back to the database.
//
// Rows are stored compactly: one fixed-size cell per value, texts and bytes
// in blocks of the data set, so a large result holds no object per cell.
// Blocks never move, so a growing result is never copied whole; a text seen
// again in the same column is stored once, and a text that fits in Latin-1
// takes a byte a character. Values are handed out as Variants built on demand.
class DataSet {
public:
    DataSet() = default;
    DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows);
    // An open data set without rows, filled with appendRow.
    explicit DataSet(std::vector<Field> fields);
    DataSet(const DataSet &other);
    DataSet &operator=(const DataSet &other);
    DataSet(DataSet &&) noexcept = default;
    DataSet &operator=(DataSet &&) noexcept = default;
    ~DataSet() = default;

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
    // As findField, but a missing name raises "Campo 'NAME' não encontrado".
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
    // bytes lie in the blocks.
    struct Cell {
        VariantType type = VariantType::Null;
        bool latin1 = false;      // a text stored one byte a character
        std::uint32_t length = 0; // texts: characters; bytes: bytes
        union {
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double real;
            std::uint64_t offset; // block << 32 | position in the block
        };
        Cell() : integer(0) {}
    };
    static_assert(sizeof(Cell) == 16);
    // Whether texts of one column are worth looking up before storing them.
    struct ColumnSharing {
        std::uint32_t tries = 0;
        std::uint32_t hits = 0;
    };

    void checkRow(int row) const;
    const Cell &cell(int row, int field) const;
    Cell &cellAt(std::size_t index);
    void pushCell(const Cell &c);
    Cell encode(const Variant &v, int field);
    Variant decode(const Cell &c) const;
    const char *at(std::uint64_t offset) const;
    std::uint64_t store(const char *data, std::size_t bytes);
    std::uint64_t storeText(int field, std::string_view key);

    std::vector<Field> m_fields;
    std::vector<std::unique_ptr<Cell[]>> m_cellBlocks; // row after row, fieldCount() cells each
    std::size_t m_cellCount = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks; // texts and bytes
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_openBlock = SIZE_MAX; // the block being filled
    std::size_t m_openUsed = 0;
    std::size_t m_storedBytes = 0;
    // Texts already stored, per column, keyed by their stored bytes (which never move).
    std::vector<std::unordered_map<std::string_view, std::uint64_t>> m_shared;
    std::vector<ColumnSharing> m_sharing;
    int m_rowCount = 0;
    bool m_active = false;
    int m_recNo = -1;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace r20::db
