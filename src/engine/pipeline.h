#pragma once

#include "core/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace r20::engine {

// The report's link to rows: a named, read-only view of a data set. The engine
// never opens or closes the data behind it; it reads the rows that are there
// when a band is generated, and moves the pipeline to the row it is printing
// so that report code running in events sees that row as the current one.
class DataPipeline {
public:
    virtual ~DataPipeline();

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual int rowCount() const = 0;
    virtual Variant value(int row, int field) const = 0;

    // Called by the engine before it reads or prints a row; overrides may move
    // a data set cursor as well. Always call the base.
    virtual void setCurrentRow(int row) { m_currentRow = row; }
    int currentRow() const noexcept { return m_currentRow; }

    // Index of a field by name (case-insensitive), -1 when absent.
    int fieldIndex(const QString &name) const;
    // Value of a field of the current row; Empty when the field or row is absent.
    Variant currentValue(const QString &field) const;

private:
    int m_currentRow = 0;
};

// Rows held in memory: for tests, benchmarks and small fixed lists.
class MemoryPipeline : public DataPipeline {
public:
    explicit MemoryPipeline(QStringList fields);

    void addRow(std::vector<Variant> values); // padded or cut to the field count
    void clear();

    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    int rowCount() const override { return int(m_rows.size()); }
    Variant value(int row, int field) const override;

private:
    QStringList m_fields;
    std::vector<std::vector<Variant>> m_rows;
};

} // namespace r20::engine
