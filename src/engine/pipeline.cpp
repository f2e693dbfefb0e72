/*
 * Finds fields by name and reads single values for the report, giving Empty for a row or field out
 * of range. currentValue joins the name lookup, the stored row and the virtual value method.
 */
#include "engine/pipeline.h"

namespace r20::engine {

DataPipeline::~DataPipeline() = default;

int DataPipeline::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i) {
        // Of names differing only in case, the first wins.
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Variant DataPipeline::currentValue(const QString &field) const
{
    const int f = fieldIndex(field);
    // With no rows, the initial current row 0 is already out of range.
    if (f < 0 || m_currentRow < 0 || m_currentRow >= rowCount())
        return {};
    return value(m_currentRow, f);
}

MemoryPipeline::MemoryPipeline(QStringList fields) : m_fields(std::move(fields)) {}

void MemoryPipeline::addRow(std::vector<Variant> values)
{
    // Gives each row one entry per field, which value relies on when indexing.
    values.resize(std::size_t(m_fields.size()));
    m_rows.push_back(std::move(values));
}

void MemoryPipeline::clear()
{
    m_rows.clear();
}

Variant MemoryPipeline::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    return m_rows[std::size_t(row)][std::size_t(field)];
}

} // namespace r20::engine
