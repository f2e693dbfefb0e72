#include "db/dataset.h"

#include "core/error.h"

#include <cstring>
#include <limits>

namespace r20::db {

DataSet::DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows) : DataSet(std::move(fields))
{
    reserveRows(int(rows.size()));
    for (const auto &r : rows)
        appendRow(r);
    first();
}

DataSet::DataSet(std::vector<Field> fields) : m_fields(std::move(fields)), m_active(true) { first(); }

void DataSet::reserveRows(int rows)
{
    if (rows > 0)
        m_cells.reserve(std::size_t(rows) * m_fields.size());
}

void DataSet::appendRow(std::span<const Variant> values)
{
    const std::size_t n = m_fields.size();
    for (std::size_t i = 0; i < n; ++i)
        m_cells.push_back(i < values.size() ? encode(values[i]) : Cell());
    ++m_rowCount;
    if (m_rowCount == 1)
        first();
}

void DataSet::close()
{
    m_fields.clear();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_heap.clear();
    m_heap.shrink_to_fit();
    m_rowCount = 0;
    m_active = false;
    m_recNo = -1;
    m_bof = m_eof = true;
}

std::size_t DataSet::storedBytes() const noexcept { return m_cells.capacity() * sizeof(Cell) + m_heap.capacity(); }

DataSet::Cell DataSet::encode(const Variant &v)
{
    Cell c;
    c.type = v.type();
    auto store = [&](const char *data, std::size_t bytes, std::size_t align) {
        if (bytes > std::numeric_limits<std::uint32_t>::max())
            throw Error(QStringLiteral("Value too large for a data set"));
        m_heap.resize((m_heap.size() + align - 1) / align * align);
        c.offset = m_heap.size();
        if (bytes > 0)
            m_heap.insert(m_heap.end(), data, data + bytes);
    };
    switch (v.type()) {
    case VariantType::Empty:
    case VariantType::Null: break;
    case VariantType::Single:
    case VariantType::Double: c.real = v.toDouble(); break;
    case VariantType::Currency: c.integer = v.currencyRaw(); break;
    case VariantType::UInt64: c.unsignedInteger = std::uint64_t(v.toString().toULongLong()); break;
    case VariantType::Date: c.integer = v.toDateTime().toMSecsSinceEpoch(); break;
    case VariantType::OleStr:
    case VariantType::AnsiString:
    case VariantType::UString:
    case VariantType::Decimal: {
        const QString text = v.toString();
        store(reinterpret_cast<const char *>(text.utf16()), std::size_t(text.size()) * sizeof(char16_t), alignof(char16_t));
        c.length = std::uint32_t(text.size());
        break;
    }
    case VariantType::Bytes: {
        const QByteArray bytes = v.toBytes();
        store(bytes.constData(), std::size_t(bytes.size()), 1);
        c.length = std::uint32_t(bytes.size());
        break;
    }
    default: c.integer = v.toInt64(); break;
    }
    return c;
}

Variant DataSet::decode(const Cell &c) const
{
    switch (c.type) {
    case VariantType::Empty: return Variant();
    case VariantType::Null: return Variant::null();
    case VariantType::SmallInt: return Variant::fromInt16(std::int16_t(c.integer));
    case VariantType::Integer: return Variant::fromInt32(std::int32_t(c.integer));
    case VariantType::ShortInt: return Variant::fromInt8(std::int8_t(c.integer));
    case VariantType::Byte: return Variant::fromUInt8(std::uint8_t(c.integer));
    case VariantType::Word: return Variant::fromUInt16(std::uint16_t(c.integer));
    case VariantType::LongWord: return Variant::fromUInt32(std::uint32_t(c.integer));
    case VariantType::Int64: return Variant::fromInt64(c.integer);
    case VariantType::UInt64: return Variant::fromUInt64(c.unsignedInteger);
    case VariantType::Boolean: return Variant::fromBool(c.integer != 0);
    case VariantType::Single: return Variant::fromSingle(float(c.real));
    case VariantType::Double: return Variant::fromDouble(c.real);
    case VariantType::Currency: return Variant::fromCurrencyRaw(c.integer);
    case VariantType::Date: return Variant::fromDateTime(QDateTime::fromMSecsSinceEpoch(c.integer, Qt::UTC));
    case VariantType::OleStr:
    case VariantType::AnsiString:
    case VariantType::UString:
    case VariantType::Decimal: {
        QString text(qsizetype(c.length), Qt::Uninitialized);
        if (c.length > 0)
            std::memcpy(text.data(), m_heap.data() + c.offset, std::size_t(c.length) * sizeof(char16_t));
        if (c.type == VariantType::OleStr)
            return Variant::fromOleStr(text);
        if (c.type == VariantType::AnsiString)
            return Variant::fromAnsiString(text);
        if (c.type == VariantType::Decimal)
            return Variant::fromDecimal(text);
        return Variant::fromString(text);
    }
    case VariantType::Bytes:
        return Variant::fromBytes(c.length > 0 ? QByteArray(m_heap.data() + c.offset, qsizetype(c.length)) : QByteArray());
    case VariantType::Dispatch:
    case VariantType::Unknown:
    case VariantType::Error: return Variant::withType(c.type);
    }
    return Variant::null();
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
    if (m_rowCount == 0) {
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
    m_eof = m_rowCount == 0;
}

void DataSet::last()
{
    setRecNo(rowCount() - 1);
    m_eof = true;
    m_bof = m_rowCount == 0;
}

void DataSet::next()
{
    if (m_rowCount == 0 || m_recNo >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_recNo;
    m_bof = false;
}

void DataSet::prior()
{
    if (m_rowCount == 0 || m_recNo <= 0) {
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

const DataSet::Cell &DataSet::cell(int row, int field) const
{
    checkRow(row);
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("DataSet: no such field");
    return m_cells[std::size_t(row) * m_fields.size() + std::size_t(field)];
}

Variant DataSet::value(int field) const { return valueAt(m_recNo, field); }

void DataSet::setValue(int field, const Variant &v) { setValueAt(m_recNo, field, v); }

Variant DataSet::valueAt(int row, int field) const { return decode(cell(row, field)); }

void DataSet::setValueAt(int row, int field, const Variant &v)
{
    cell(row, field);
    m_cells[std::size_t(row) * m_fields.size() + std::size_t(field)] = encode(v);
}

std::vector<Variant> DataSet::row(int row) const
{
    checkRow(row);
    std::vector<Variant> values;
    values.reserve(m_fields.size());
    for (int f = 0; f < fieldCount(); ++f)
        values.push_back(valueAt(row, f));
    return values;
}

} // namespace r20::db
