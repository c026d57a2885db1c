// SPDX-License-Identifier: GPL-3.0-or-later
// BMP, read row by row: 1, 4 and 8 bits through a palette (also run-length encoded), 16 and
// 32 bits through bit fields, 24 and 32 bits plain; bottom-up or top-down.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace picture {

namespace {

enum Compression : std::uint32_t {
    Plain = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6
};

// One colour channel of a bit-field pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m = 0)
        : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    int level(std::uint32_t pixel) const {
        if (bits == 0)
            return 255;
        const std::uint32_t value = (pixel & mask) >> shift;
        return bits >= 8 ? static_cast<int>(value >> (bits - 8))
                         : static_cast<int>(value * 255 / ((1u << bits) - 1));
    }
};

struct Bmp {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = Plain;
    std::uint32_t imageSize = 0;
    qint64 offBits = 0;
    qint64 stride = 0;
    Channel red, green, blue, alpha;
    std::vector<QRgb> palette;
    bool handled = true;
};

// The info header's kinds, told apart by their sizes, as Microsoft's and IBM's documentation
// of the format name them. Sizes between 40 and 124 that no kind has are read as the
// largest kind they hold.
enum HeaderSize : std::uint32_t {
    CoreHeader = 12,     // BITMAPCOREHEADER (and OS/2 1.x's): 16-bit sizes, 3-byte palette
    Os2ShortHeader = 16, // OS/2 2.x's BITMAPINFOHEADER2 cut short after its bit count
    InfoHeader = 40,     // BITMAPINFOHEADER: the bit fields' masks follow it
    V3Header = 56,       // BITMAPV3INFOHEADER: the red, green, blue and alpha masks inside
    Os2Header = 64,      // OS/2 2.x's whole BITMAPINFOHEADER2
    V5Header = 124,      // BITMAPV5HEADER, the largest; what lies beyond is not read
};

// Where the fields lie in the info header, counted from its start.
constexpr qsizetype maskFieldsAt = 40; // in V2 (52 bytes, RGB) and later headers
constexpr qsizetype coloursUsedAt = 32;

bool isOs2(std::uint32_t headerSize) {
    return headerSize == Os2ShortHeader || headerSize == Os2Header;
}

// The size, bit depth and compression from the info header; false when they are not sound.
bool readDimensions(const QByteArray& info, std::uint32_t headerSize, Bmp& bmp) {
    int planes = 0;
    if (headerSize == CoreHeader) {
        bmp.width = static_cast<std::int16_t>(littleEndianAt(info, 4, 2));
        bmp.height = static_cast<std::int16_t>(littleEndianAt(info, 6, 2));
        planes = static_cast<int>(littleEndianAt(info, 8, 2));
        bmp.bitCount = static_cast<int>(littleEndianAt(info, 10, 2));
    } else {
        bmp.width = static_cast<std::int32_t>(littleEndianAt(info, 4, 4));
        const auto height = static_cast<std::int32_t>(littleEndianAt(info, 8, 4));
        if (height == INT32_MIN)
            return false;
        bmp.topDown = height < 0;
        bmp.height = height < 0 ? -height : height;
        planes = static_cast<int>(littleEndianAt(info, 12, 2));
        bmp.bitCount = static_cast<int>(littleEndianAt(info, 14, 2));
        if (headerSize >= InfoHeader) {
            bmp.compression = littleEndianAt(info, 16, 4);
            bmp.imageSize = littleEndianAt(info, 20, 4);
        }
    }
    if (bmp.width <= 0 || bmp.height <= 0 || planes != 1)
        return false;
    switch (bmp.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Whether our rows take the compression; OS/2's own compressions, and JPEG or PNG inside a
// BMP, are left to Qt's plugin.
bool compressionHandled(const Bmp& bmp, std::uint32_t headerSize) {
    const std::uint32_t c = bmp.compression;
    const bool fits =
        c == Plain || (c == Rle8 && bmp.bitCount == 8) || (c == Rle4 && bmp.bitCount == 4) ||
        ((c == BitFields || c == AlphaBitFields) && (bmp.bitCount == 16 || bmp.bitCount == 32));
    return fits && !(isOs2(headerSize) && c != Plain && c != Rle8 && c != Rle4);
}

// The channels' masks: after a BITMAPINFOHEADER, inside the later headers, or the depth's
// defaults. paletteAt moves past masks that follow the header.
bool readChannels(QIODevice& file, const QByteArray& info, std::uint32_t headerSize, Bmp& bmp,
                  qint64& paletteAt) {
    const std::uint32_t c = bmp.compression;
    if (c == BitFields || c == AlphaBitFields) {
        QByteArray masks;
        if (headerSize == InfoHeader) {
            const int count = c == AlphaBitFields ? 16 : 12;
            masks = file.read(count);
            if (masks.size() < count)
                return false;
            paletteAt += count;
        } else {
            masks = info.mid(maskFieldsAt, headerSize >= V3Header ? 16 : 12);
        }
        masks.resize(16, '\0');
        bmp.red = Channel(littleEndianAt(masks, 0, 4));
        bmp.green = Channel(littleEndianAt(masks, 4, 4));
        bmp.blue = Channel(littleEndianAt(masks, 8, 4));
        bmp.alpha = Channel(littleEndianAt(masks, 12, 4));
    } else if (bmp.bitCount == 16) {
        bmp.red = Channel(0x7c00);
        bmp.green = Channel(0x03e0);
        bmp.blue = Channel(0x001f);
    } else if (bmp.bitCount == 32) {
        bmp.red = Channel(0xff0000);
        bmp.green = Channel(0x00ff00);
        bmp.blue = Channel(0x0000ff);
    }
    return true;
}

// The palette of a depth of 8 bits or less, filled up to its full size with black.
bool readPalette(QIODevice& file, const QByteArray& info, std::uint32_t headerSize, Bmp& bmp,
                 qint64 paletteAt) {
    const std::uint32_t used =
        headerSize >= InfoHeader ? littleEndianAt(info, coloursUsedAt, 4) : 0;
    const std::uint32_t most = 1u << bmp.bitCount;
    const std::uint32_t count = used == 0 || used > most ? most : used;
    const int entry = headerSize == CoreHeader ? 3 : 4;
    if (!file.seek(paletteAt))
        return false;
    const QByteArray colours = file.read(qint64(count) * entry);
    if (colours.size() < qsizetype(count) * entry)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(i) * entry;
        bmp.palette.push_back(qRgb(static_cast<unsigned char>(colours[at + 2]),
                                   static_cast<unsigned char>(colours[at + 1]),
                                   static_cast<unsigned char>(colours[at])));
    }
    bmp.palette.resize(most, qRgb(0, 0, 0));
    return true;
}

// The headers and the palette; nothing when they are not sound.
std::optional<Bmp> readBmp(QIODevice& file) {
    const QByteArray head = file.read(14 + 4);
    if (head.size() < 18 || !head.startsWith("BM"))
        return std::nullopt;
    Bmp bmp;
    bmp.offBits = littleEndianAt(head, 10, 4);
    const std::uint32_t headerSize = littleEndianAt(head, 14, 4);
    if (headerSize != CoreHeader && headerSize != Os2ShortHeader && headerSize < InfoHeader)
        return std::nullopt;
    const std::uint32_t read = std::min<std::uint32_t>(headerSize, V5Header);
    const QByteArray info = head.right(4) + file.read(read - 4);
    if (info.size() < qsizetype(read) || !readDimensions(info, headerSize, bmp))
        return std::nullopt;
    if (!compressionHandled(bmp, headerSize)) {
        bmp.handled = false;
        return bmp;
    }
    qint64 paletteAt = 14 + headerSize;
    if (!readChannels(file, info, headerSize, bmp, paletteAt))
        return std::nullopt;
    if (bmp.bitCount <= 8 && !readPalette(file, info, headerSize, bmp, paletteAt))
        return std::nullopt;
    bmp.stride = (qint64(bmp.width) * bmp.bitCount + 31) / 32 * 4;
    return bmp;
}

void unpack(const Bmp& bmp, const unsigned char* in, QRgb* out) {
    const int w = bmp.width;
    switch (bmp.bitCount) {
    case 1:
        for (int x = 0; x < w; ++x)
            out[x] = bmp.palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            out[x] = bmp.palette[(in[x >> 1] >> (x & 1 ? 0 : 4)) & 15];
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            out[x] = bmp.palette[in[x]];
        break;
    case 24:
        for (int x = 0; x < w; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
        break;
    case 16:
    case 32: {
        const int bytes = bmp.bitCount / 8;
        for (int x = 0; x < w; ++x, in += bytes) {
            const std::uint32_t p =
                bytes == 2 ? qFromLittleEndian<quint16>(in) : qFromLittleEndian<quint32>(in);
            out[x] =
                qRgba(bmp.red.level(p), bmp.green.level(p), bmp.blue.level(p), bmp.alpha.level(p));
        }
        break;
    }
    default:
        break;
    }
}

bool readPlain(QIODevice& file, const Bmp& bmp, RowScaler& scaler) {
    std::vector<unsigned char> line(static_cast<size_t>(bmp.stride));
    std::vector<QRgb> row(static_cast<size_t>(bmp.width));
    for (int i = 0; i < bmp.height; ++i) {
        if (file.read(reinterpret_cast<char*>(line.data()), bmp.stride) != bmp.stride)
            return false;
        unpack(bmp, line.data(), row.data());
        scaler.addRow(bmp.topDown ? i : bmp.height - 1 - i, 0, row.data(), bmp.width);
    }
    return true;
}

// Run-length encoded rows, bottom-up; pixels the runs skip stay black.
bool readRunLength(QIODevice& file, const Bmp& bmp, RowScaler& scaler) {
    const bool four = bmp.compression == Rle4;
    std::vector<QRgb> row(static_cast<size_t>(bmp.width), qRgb(0, 0, 0));
    int x = 0;
    int line = 0;
    // Runs past the row's end are dropped.
    const auto put = [&](int index) {
        if (x < bmp.width)
            row[static_cast<size_t>(x++)] = bmp.palette[static_cast<size_t>(index)];
    };
    const auto endLine = [&] {
        if (line < bmp.height)
            scaler.addRow(bmp.height - 1 - line, 0, row.data(), bmp.width);
        std::fill(row.begin(), row.end(), qRgb(0, 0, 0));
        ++line;
    };
    const auto next = [&file](int& value) {
        char c = 0;
        if (!file.getChar(&c))
            return false;
        value = static_cast<unsigned char>(c);
        return true;
    };
    while (line < bmp.height) {
        int count = 0;
        int value = 0;
        if (!next(count) || !next(value))
            return false;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0:
            endLine();
            x = 0;
            break;
        case 1:
            endLine();
            return true;
        case 2: {
            int dx = 0;
            int dy = 0;
            if (!next(dx) || !next(dy))
                return false;
            x = std::min(x + dx, bmp.width);
            // Rows past the picture's last are not filled in, however many the delta asks.
            for (int i = 0; i < dy && line < bmp.height; ++i)
                endLine();
            break;
        }
        default: { // value pixels as they are, padded to a whole word
            const int bytes = four ? (value + 1) / 2 : value;
            const QByteArray data = file.read(bytes + (bytes & 1));
            if (data.size() < bytes + (bytes & 1))
                return false;
            for (int i = 0; i < value; ++i) {
                const auto byte = static_cast<unsigned char>(data[four ? i / 2 : i]);
                put(four ? (i & 1 ? byte & 15 : byte >> 4) : byte);
            }
            break;
        }
        }
    }
    return true;
}

bool recognises(QIODevice& file) { return file.peek(2) == "BM"; }

std::optional<StoredPicture> header(QIODevice& file) {
    const auto bmp = readBmp(file);
    if (!bmp)
        return std::nullopt;
    return StoredPicture{QSize(bmp->width, bmp->height), 1};
}

DecodeResult decode(QIODevice& file, QSize size) {
    const auto bmp = readBmp(file);
    if (!bmp)
        return {};
    if (!bmp->handled)
        return {Decoded::NotHandled, {}};
    // The pixel data the header promises must be there, so that a file cut short is refused
    // before anything is decoded.
    const bool runLength = bmp->compression == Rle8 || bmp->compression == Rle4;
    const qint64 data = runLength ? qint64(bmp->imageSize) : bmp->stride * bmp->height;
    if (bmp->offBits + data > file.size() || !file.seek(bmp->offBits))
        return {};
    RowScaler scaler(QSize(bmp->width, bmp->height), size, false, bmp->alpha.bits == 0);
    if (!(runLength ? readRunLength(file, *bmp, scaler) : readPlain(file, *bmp, scaler)))
        return {};
    return {Decoded::Done, scaler.result()};
}

} // namespace

const OwnDecoder bmpDecoder{"BMP", &recognises, &header, &decode};

} // namespace picture
