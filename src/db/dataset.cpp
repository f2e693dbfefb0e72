/*
 * Stores rows as fixed-size cells in blocks, with texts and binary data in separate byte blocks
 * that cells refer to by offset. Appending or setting a value encodes a Variant into a cell;
 * reading decodes the cell into a new Variant that owns its data. Equal short texts of a column
 * can share stored bytes through an index per column. Stored bytes are not overwritten or released
 * one by one, which keeps offsets and index keys valid until close(). A cursor of a record number
 * and two end flags moves over the rows independently of the storage.
 */
#include "db/dataset.h"

#include "core/error.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace r20::db {

// Each row goes through appendRow(), so the Variants are encoded and rows of uneven length are
// evened out.
DataSet::DataSet(std::vector<Field> fields, std::vector<std::vector<Variant>> rows) : DataSet(std::move(fields))
{
    reserveRows(int(rows.size()));
    for (const auto &r : rows)
        appendRow(r);
    first();
}

DataSet::DataSet(std::vector<Field> fields) : m_fields(std::move(fields)), m_active(true) { first(); }

namespace {

constexpr std::size_t kCellsPerBlock = 8192;      // 128 KiB of cells
constexpr std::size_t kBlockBytes = 64 * 1024;    // texts and bytes
constexpr std::size_t kOwnBlockBytes = 4 * 1024;  // longer values get a block of their own
// Counted in bytes: a text stored as UTF-16 reaches the limit at 256 units, one stored as Latin-1
// at 512 characters.
constexpr std::size_t kLongestShared = 512;       // longer texts are not looked up
// A column's texts are looked up while at least one in eight is found again.
constexpr std::uint32_t kSharingTrial = 256;

// Tells whether one byte per character is enough: "é" (0xe9) fits, "€" (0x20ac) does not, and one
// such character makes the whole text UTF-16.
bool fitsLatin1(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

DataSet::DataSet(const DataSet &other)
    : m_fields(other.m_fields), m_rowCount(other.m_rowCount), m_active(other.m_active), m_recNo(other.m_recNo),
      m_bof(other.m_bof), m_eof(other.m_eof)
{
    m_cellCount = other.m_cellCount;
    for (std::size_t b = 0; b < other.m_cellBlocks.size(); ++b) {
        m_cellBlocks.push_back(std::make_unique<Cell[]>(kCellsPerBlock));
        // The last block may be partly filled: of 10000 cells, the first block gives 8192 and the
        // second 1808.
        const std::size_t n = std::min(kCellsPerBlock, m_cellCount - b * kCellsPerBlock);
        std::copy_n(other.m_cellBlocks[b].get(), n, m_cellBlocks.back().get());
    }
    for (std::size_t b = 0; b < other.m_blocks.size(); ++b) {
        // Blocks are copied whole and in the same order, so the offsets in the copied cells stay
        // right. With the open block's position copied below, the new set goes on filling it where
        // the other stopped.
        const std::size_t size = other.m_blockSizes[b];
        m_blocks.push_back(std::make_unique<char[]>(size));
        std::memcpy(m_blocks.back().get(), other.m_blocks[b].get(), size);
        m_blockSizes.push_back(size);
    }
    m_openBlock = other.m_openBlock;
    m_openUsed = other.m_openUsed;
    m_storedBytes = other.m_storedBytes;
    // The copy looks texts up afresh: the other's index points into its own blocks.
}

DataSet &DataSet::operator=(const DataSet &other)
{
    if (this != &other) {
        // The copy is finished before this set is touched, so a failed allocation leaves it as it
        // was.
        DataSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void DataSet::reserveRows(int rows)
{
    // Reserves room for the block pointers only, not for cells. The division rounds up: 1000 rows
    // of 10 fields are 10000 cells, hence 2 blocks.
    if (rows > 0)
        m_cellBlocks.reserve((std::size_t(rows) * m_fields.size() + kCellsPerBlock - 1) / kCellsPerBlock);
}

// Cell 10000 is number 1808 of block 1. The index is not checked here; callers must have done so.
DataSet::Cell &DataSet::cellAt(std::size_t index)
{
    return m_cellBlocks[index / kCellsPerBlock][index % kCellsPerBlock];
}

void DataSet::pushCell(const Cell &c)
{
    // True when the blocks are full, and also before the first one exists. Growing adds a block
    // and leaves earlier cells where they are.
    if (m_cellCount == m_cellBlocks.size() * kCellsPerBlock)
        m_cellBlocks.push_back(std::make_unique<Cell[]>(kCellsPerBlock));
    cellAt(m_cellCount) = c;
    ++m_cellCount;
}

void DataSet::appendRow(std::span<const Variant> values)
{
    const std::size_t n = m_fields.size();
    // Takes exactly one cell per field: surplus values are dropped and missing ones get a default
    // cell. cell() finds a row by multiplying by the field count, so an uneven row would shift all
    // that follow.
    for (std::size_t i = 0; i < n; ++i)
        pushCell(i < values.size() ? encode(values[i], int(i)) : Cell());
    ++m_rowCount;
    // The first row takes the cursor out of the empty state; later rows leave it where it is, so
    // appending does not disturb a reader's position.
    if (m_rowCount == 1)
        first();
}

void DataSet::close()
{
    m_fields.clear();
    m_cellBlocks.clear();
    m_cellBlocks.shrink_to_fit();
    m_cellCount = 0;
    // The index keys are views into m_blocks and must not outlive them; both are emptied here.
    m_shared.clear();
    m_shared.shrink_to_fit();
    m_sharing.clear();
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_blockSizes.clear();
    m_blockSizes.shrink_to_fit();
    // SIZE_MAX means that no block is open, so the next short value starts a new one.
    m_openBlock = SIZE_MAX;
    m_openUsed = 0;
    m_storedBytes = 0;
    m_rowCount = 0;
    m_active = false;
    m_recNo = -1;
    m_bof = m_eof = true;
}

std::size_t DataSet::storedBytes() const noexcept
{
    // Counts whole blocks, used or not, so the first row already adds a full block of cells. The
    // text index and the field list are not included.
    return m_cellBlocks.size() * kCellsPerBlock * sizeof(Cell) + m_storedBytes;
}

const char *DataSet::at(std::uint64_t offset) const
{
    // The upper 32 bits are the block and the lower 32 the position in it: 0x0000000200000010 is
    // byte 16 of block 2.
    return m_blocks[std::size_t(offset >> 32)].get() + (offset & 0xffffffffu);
}

std::uint64_t DataSet::store(const char *data, std::size_t bytes)
{
    // Also keeps the 32-bit length of a cell exact for binary data, which encode() does not check
    // itself. Thrown before anything changes.
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("Valor grande demais para um conjunto de dados"));
    if (bytes == 0)
        return 0; // never read
    std::size_t block;
    std::size_t position = 0;
    // A long value gets a block of its exact size, and the open block stays open for the short
    // values after it.
    if (bytes > kOwnBlockBytes) {
        block = m_blocks.size();
        m_blocks.push_back(std::make_unique<char[]>(bytes));
        m_blockSizes.push_back(bytes);
        m_storedBytes += bytes;
    } else {
        // A value is not split between blocks: with 65000 bytes used, another 1000 would pass
        // 65536, so a new block starts and the last 536 bytes stay unused.
        if (m_openBlock == SIZE_MAX || m_openUsed + bytes > kBlockBytes) {
            m_openBlock = m_blocks.size();
            m_openUsed = 0;
            m_blocks.push_back(std::make_unique<char[]>(kBlockBytes));
            m_blockSizes.push_back(kBlockBytes);
            m_storedBytes += kBlockBytes;
        }
        block = m_openBlock;
        position = m_openUsed;
        m_openUsed += bytes;
    }
    std::memcpy(m_blocks[block].get() + position, data, bytes);
    return std::uint64_t(block) << 32 | position;
}

std::uint64_t DataSet::storeText(int field, std::string_view key)
{
    // Long texts are stored without a lookup, which would have to hash and compare all their
    // bytes.
    if (key.size() > kLongestShared || field < 0)
        return store(key.data(), key.size());
    // The tables are made at the first lookup, so a copied or closed set, which has none, starts a
    // new trial.
    if (m_sharing.size() < m_fields.size()) {
        m_sharing.resize(m_fields.size());
        m_shared.resize(m_fields.size());
    }
    ColumnSharing &sharing = m_sharing[std::size_t(field)];
    // After 256 tries, 31 hits give 248, below 256, and the column stops looking up; 32 hits give
    // 256 and it goes on. Since tries and hits no longer change after that, the decision lasts.
    if (sharing.tries >= kSharingTrial && sharing.hits * 8 < sharing.tries)
        return store(key.data(), key.size()); // texts of this column rarely repeat
    ++sharing.tries;
    auto &known = m_shared[std::size_t(field)];
    if (const auto it = known.find(key); it != known.end()) {
        ++sharing.hits;
        return it->second;
    }
    const std::uint64_t offset = store(key.data(), key.size());
    // The key must view the stored bytes, not the caller's buffer, which may be gone after the
    // call. Blocks are separate allocations, so the view holds while m_blocks grows.
    known.emplace(std::string_view(at(offset), key.size()), offset);
    // Checked here as well so that the index is freed as soon as the column gives up. Cells
    // already sharing bytes keep their offsets and are not affected.
    if (sharing.tries >= kSharingTrial && sharing.hits * 8 < sharing.tries) {
        known.clear(); // no longer looked up
        // clear() keeps the bucket array; this asks for it to be released.
        known.rehash(0);
    }
    return offset;
}

// The tag decides which member of the cell is filled, and decode() reads the same one by the same
// tag; a change to one needs the matching change in the other.
DataSet::Cell DataSet::encode(const Variant &v, int field)
{
    Cell c;
    c.type = v.type();
    switch (v.type()) {
    case VariantType::Empty:
    case VariantType::Null: break;
    case VariantType::Single:
    case VariantType::Double: c.real = v.toDouble(); break;
    case VariantType::Currency: c.integer = v.currencyRaw(); break;
    // Goes through text because toInt64() cannot represent the upper half of the range; the digits
    // carry it exactly.
    case VariantType::UInt64: c.unsignedInteger = std::uint64_t(v.toString().toULongLong()); break;
    // A Variant holds its date in UTC, and decode() rebuilds it in UTC, so the wall-clock time
    // returns unchanged, milliseconds included.
    case VariantType::Date: c.integer = v.toDateTime().toMSecsSinceEpoch(); break;
    case VariantType::OleStr:
    case VariantType::AnsiString:
    case VariantType::UString:
    case VariantType::Decimal: {
        const QString text = v.toString();
        // Limits the units to 2147483647, so that their size as UTF-16, two bytes each, still fits
        // in 32 bits.
        if (text.size() > qsizetype(std::numeric_limits<std::uint32_t>::max() / sizeof(char16_t)))
            throw Error(QStringLiteral("Valor grande demais para um conjunto de dados"));
        // Counts UTF-16 units for both forms; decode() doubles it for the byte size when the text
        // is not Latin-1.
        c.length = std::uint32_t(text.size());
        if (fitsLatin1(text)) {
            c.latin1 = true;
            const QByteArray latin1 = text.toLatin1();
            c.offset = storeText(field, std::string_view(latin1.constData(), std::size_t(latin1.size())));
        } else {
            // Its UTF-16 units. Cells sharing stored bytes decode them each by its
            // own flag and length, so a match of bytes is always a true match.
            c.offset = storeText(field, std::string_view(reinterpret_cast<const char *>(text.utf16()),
                                                         std::size_t(text.size()) * sizeof(char16_t)));
        }
        break;
    }
    case VariantType::Bytes: {
        const QByteArray bytes = v.toBytes();
        c.offset = store(bytes.constData(), std::size_t(bytes.size()));
        c.length = std::uint32_t(bytes.size());
        break;
    }
    // The smaller integers, Int64 and Boolean. Dispatch, Unknown and Error carry no value of their
    // own and are rebuilt from the tag alone.
    default: c.integer = v.toInt64(); break;
    }
    return c;
}

Variant DataSet::decode(const Cell &c) const
{
    switch (c.type) {
    case VariantType::Empty: return Variant();
    case VariantType::Null: return Variant::null();
    // The narrowing casts here and below lose nothing, since encode() took the number from a
    // Variant with the same tag.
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
        QString text;
        // An empty text has no stored bytes, so its offset must not be followed.
        if (c.length == 0) {
        } else if (c.latin1) {
            text = QString::fromLatin1(at(c.offset), qsizetype(c.length));
        } else {
            text = QString(qsizetype(c.length), Qt::Uninitialized);
            // Copied as bytes because a text may start at an odd position in its block, where
            // reading char16_t directly would be misaligned.
            std::memcpy(text.data(), at(c.offset), std::size_t(c.length) * sizeof(char16_t));
        }
        if (c.type == VariantType::OleStr)
            return Variant::fromOleStr(text);
        if (c.type == VariantType::AnsiString)
            return Variant::fromAnsiString(text);
        if (c.type == VariantType::Decimal)
            return Variant::fromDecimal(text);
        return Variant::fromString(text);
    }
    case VariantType::Bytes:
        return Variant::fromBytes(c.length > 0 ? QByteArray(at(c.offset), qsizetype(c.length)) : QByteArray());
    case VariantType::Dispatch:
    case VariantType::Unknown:
    case VariantType::Error: return Variant::withType(c.type);
    }
    return Variant::null();
}

// Ignores case and returns the leftmost match, so of two columns with the same name the second is
// reachable only by index. Gives -1 when there is none; fieldIndex() turns that into an error.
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
    // Out-of-range rows go to the nearest one: with 10 rows, 50 becomes 9 and -3 becomes 0. Both
    // flags are cleared, so first() and last() set theirs afterwards.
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
    // On the last row only the flag changes and the record stays readable. With 3 rows, two calls
    // reach row 2 and the third sets m_eof, so a loop until the end sees each row once.
    if (m_rowCount == 0 || m_recNo >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_recNo;
    m_bof = false;
}

void DataSet::prior()
{
    // Mirror of next(): going back from row 0 sets m_bof and stays there.
    if (m_rowCount == 0 || m_recNo <= 0) {
        m_bof = true;
        return;
    }
    --m_recNo;
    m_eof = false;
}

void DataSet::checkRow(int row) const
{
    // An empty set has record number -1, so reading its current record fails here too.
    if (row < 0 || row >= rowCount())
        throw Error(QStringLiteral("O conjunto de dados não tem registro corrente"));
}

const DataSet::Cell &DataSet::cell(int row, int field) const
{
    checkRow(row);
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("DataSet: no such field");
    // Cells lie row after row, and a row may cross a block boundary: with 10 fields, row 819 field
    // 2 is cell 8192, the first of block 1.
    const std::size_t index = std::size_t(row) * m_fields.size() + std::size_t(field);
    return m_cellBlocks[index / kCellsPerBlock][index % kCellsPerBlock];
}

Variant DataSet::value(int field) const { return valueAt(m_recNo, field); }

void DataSet::setValue(int field, const Variant &v) { setValueAt(m_recNo, field, v); }

Variant DataSet::valueAt(int row, int field) const { return decode(cell(row, field)); }

void DataSet::setValueAt(int row, int field, const Variant &v)
{
    // Called only for its range checks, which cellAt() lacks.
    cell(row, field);
    // Other cells that share the old text keep it, as the new value is stored apart. The old bytes
    // stay until close(), so repeated changes can make the storage grow.
    cellAt(std::size_t(row) * m_fields.size() + std::size_t(field)) = encode(v, field);
}

std::vector<Variant> DataSet::row(int row) const
{
    // Checked up front so that a bad row fails even when there are no fields to read.
    checkRow(row);
    std::vector<Variant> values;
    values.reserve(m_fields.size());
    for (int f = 0; f < fieldCount(); ++f)
        values.push_back(valueAt(row, f));
    return values;
}

} // namespace r20::db
