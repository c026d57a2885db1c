// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loader's own decoders, for the formats whose Qt plugins hold the whole image: each
// streams its rows into a RowScaler, so that a picture costs the memory of its shown size.

#include "picture/decoders/module.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <optional>

class QIODevice;
class QPainter;
class QRectF;

namespace picture {

// A picture as its file stores it, before the orientation turns it.
struct StoredPicture {
    // Not an aggregate, so that the decoders that never refuse leave the refusal unnamed.
    StoredPicture() = default;
    StoredPicture(QSize size, int orientation = 1) : size(size), orientation(orientation) {}

    QSize size;
    int orientation = 1; // as EXIF and TIFF number them: 1 upright, 6 turned a quarter, ...
    QString refusal;     // why a sound file is not shown, for the checker's warning
};

struct DecodeResult {
    Decoded status = Decoded::Broken;
    QImage image;
};

struct OwnDecoder {
    const char* format; // as the checker's warnings name it
    // Whether the file's first bytes are of this decoder's format (or of the variants it
    // reads); the device is left at its start.
    bool (*recognises)(QIODevice& file);
    // The header; nothing when it is not sound.
    std::optional<StoredPicture> (*header)(QIODevice& file);
    // The pixels at size (stored orientation), from the device at its start.
    DecodeResult (*decode)(QIODevice& file, QSize size);
    // For the formats drawn as vectors: the picture drawn onto painter in target, from the
    // device at its start; false where it is not sound.
    bool (*draw)(QIODevice& file, QPainter& painter, const QRectF& target) = nullptr;
};

extern const OwnDecoder bmpDecoder;
extern const OwnDecoder gifDecoder;
extern const OwnDecoder tiffDecoder;
extern const OwnDecoder webpDecoder;
extern const OwnDecoder pngDecoder; // interlaced ones, and 16-bit RGB with tRNS
extern const OwnDecoder pnmDecoder; // binary ones only
extern const OwnDecoder wmfDecoder;
extern const OwnDecoder emfDecoder;
extern const OwnDecoder curDecoder; // through Qt's icon reader

// SVG and SVGZ, whose text Qt's plugin draws once what reaches outside the file is taken out
// of it. Any markup is taken for SVG here, so that none reaches the plugin unchecked.
bool svgRecognised(QIODevice& file);
OwnHeader svgHeader(QIODevice& file);
OwnImage svgDecode(QIODevice& file, QSize size);

// Whether each chunk of the PNG at the device's start lies within it: those before the pixels
// (Header), which a reader takes in with the header, or all up to IEND (Whole). libpng
// allocates what a chunk claims before it reads it, gigabytes for a text chunk of a small
// file. The device is left at its start.
enum class PngPart { Header, Whole };
bool pngWithinFile(QIODevice& file, PngPart part);

// At most most bytes from the device's position on. QIODevice::read sets aside the whole
// count before it reads, so the count is cut to what a file holds.
QByteArray readUpTo(QIODevice& file, qint64 most);

// Why Qt's reader would need more than the loader's limit to decode the file, for the formats
// whose headers tell it (JPEG); nothing otherwise. The device is left at its start.
std::optional<QString> jpegRefusal(QIODevice& file);

// An unsigned integer of size bytes (2, 3 or 4) at offset at, little- or big-endian, as the
// formats store them; the caller has checked that the bytes are there.
inline std::uint32_t littleEndianAt(QByteArrayView bytes, qsizetype at, int size) {
    char word[4] = {};
    std::memcpy(word, bytes.data() + at, size_t(size));
    return qFromLittleEndian<quint32>(word);
}
inline std::uint32_t bigEndianAt(QByteArrayView bytes, qsizetype at, int size) {
    char word[4] = {};
    std::memcpy(word + 4 - size, bytes.data() + at, size_t(size));
    return qFromBigEndian<quint32>(word);
}

// The orientation tag of an EXIF block (a TIFF header and its first directory, with or
// without the "Exif\0\0" in front); 1 when it has none.
int exifOrientation(const QByteArray& exif);

// image, stored as orientation says, turned upright.
QImage upright(const QImage& image, int orientation);

// Whether orientation swaps width and height.
inline bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

} // namespace picture
