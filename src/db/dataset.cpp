#include "db/dataset.h"

#include "core/error.h"

namespace r20::db {

DataSet::DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)), m_active(true)
{
    for (auto &r : m_rows)
        r.resize(m_fields.size(), Variant::null());
    first();
}

void DataSet::close()
{
    m_fields.clear();
    m_rows.clear();
    m_active = false;
    m_recNo = -1;
    m_bof = m_eof = true;
}

int DataSet::findField(const QString &name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int DataSet::fieldIndex(const QString &name) const
{
    const int i = findField(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return i;
}

void DataSet::setRecNo(int row)
{
    if (m_rows.empty()) {
        m_recNo = -1;
        m_bof = m_eof = true;
        return;
    }
    m_recNo = std::clamp(row, 0, rowCount() - 1);
    m_bof = m_eof = false;
}

void DataSet::first()
{
    setRecNo(0);
    m_bof = true;
    m_eof = m_rows.empty();
}

void DataSet::last()
{
    setRecNo(rowCount() - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

void DataSet::next()
{
    if (m_rows.empty() || m_recNo >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_recNo;
    m_bof = false;
}

void DataSet::prior()
{
    if (m_rows.empty() || m_recNo <= 0) {
        m_bof = true;
        return;
    }
    --m_recNo;
    m_eof = false;
}

void DataSet::checkRow(int row) const
{
    if (row < 0 || row >= rowCount())
        throw Error(QStringLiteral("O conjunto de dados não tem registro corrente"));
}

const Variant &DataSet::value(int field) const { return valueAt(m_recNo, field); }

void DataSet::setValue(int field, const Variant &v) { setValueAt(m_recNo, field, v); }

const Variant &DataSet::valueAt(int row, int field) const
{
    checkRow(row);
    return m_rows[std::size_t(row)].at(std::size_t(field));
}

void DataSet::setValueAt(int row, int field, const Variant &v)
{
    checkRow(row);
    m_rows[std::size_t(row)].at(std::size_t(field)) = v;
}

} // namespace r20::db
