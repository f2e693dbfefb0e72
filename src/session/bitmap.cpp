/*
 * Decodes a BMP only after its headers have been checked against the bytes really present.
 * decodeWindowsBitmap runs headersSane first and hands the data to Qt's decoder only when that
 * passes; a refusal by either gives nullopt.
 */
#include "session/bitmap.h"

#include <cstdint>
#include <cstdlib>

namespace r20::session {

namespace {

// Little-endian on any host: the bytes 34 12 give 0x1234. The cast through uint8_t stops bytes
// from 0x80 up being sign-extended. The caller must know that at + 1 lies inside the data.
std::uint32_t u16(const QByteArray &d, qsizetype at)
{
    return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8;
}

std::uint32_t u32(const QByteArray &d, qsizetype at) { return u16(d, at) | u16(d, at + 2) << 16; }

constexpr std::uint32_t kFileHeader = 14;

bool headersSane(const QByteArray &d)
{
    // At least 26 bytes, so the fixed reads below, up to offset 25 for the 12-byte header, stay in
    // range.
    if (d.size() < qsizetype(kFileHeader + 12) || d.size() > kMaxBitmapBytes)
        return false;
    if (d[0] != 'B' || d[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = u32(d, 10);
    const std::uint32_t infoSize = u32(d, 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108
        && infoSize != 124)
        return false;
    // The longer headers are read up to offset 33, which this makes certain is present.
    if (qsizetype(kFileHeader + infoSize) > d.size())
        return false;

    std::int64_t width, height;
    std::uint32_t planes, bits, compression = 0;
    if (infoSize == 12) {
        width = u16(d, 18);
        height = u16(d, 20);
        planes = u16(d, 22);
        bits = u16(d, 24);
    } else {
        width = std::int32_t(u32(d, 18));
        height = std::int32_t(u32(d, 22));
        planes = u16(d, 26);
        bits = u16(d, 28);
        compression = u32(d, 30);
    }
    // A negative height marks rows stored top-down. In 64 bits even the lowest 32-bit value has an
    // absolute value.
    height = std::llabs(height);
    if (planes != 1 || width <= 0 || height <= 0 || width > 65535 || height > 65535 || width * height > kMaxBitmapPixels)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (pixelOffset < kFileHeader + infoSize || pixelOffset >= std::uint32_t(d.size()))
        return false;

    switch (compression) {
    case 0:   // uncompressed
    case 3: { // bit fields
        // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8, so
        // 32 bytes.
        const std::int64_t stride = ((width * bits + 31) / 32) * 4;
        return std::int64_t(pixelOffset) + stride * height <= d.size();
    }
    // Compressed rows have no fixed length, so only the depth can be checked here.
    case 1: return bits == 8; // run-length, 8 bits
    case 2: return bits == 4; // run-length, 4 bits
    default: return false;
    }
}

} // namespace

std::optional<QImage> decodeWindowsBitmap(const QByteArray &data)
{
    if (!headersSane(data))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(data, "BMP") || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace r20::session
