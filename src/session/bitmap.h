#pragma once

// Decoding of the Windows bitmaps (BMP) the plant keeps as company logos.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace r20::session {

// Largest logo accepted, in bytes and in pixels: anything bigger is not a logo.
inline constexpr qsizetype kMaxBitmapBytes = 32 * 1024 * 1024;
inline constexpr qint64 kMaxBitmapPixels = 16 * 1024 * 1024;

// The picture in `data`, or nullopt when it is not a complete, sane BMP: the
// headers are checked (sizes, dimensions, bit depth, pixel data present)
// before anything is decoded, so a corrupt or hostile value costs nothing.
std::optional<QImage> decodeWindowsBitmap(const QByteArray &data);

} // namespace r20::session
