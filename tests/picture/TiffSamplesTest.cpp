// SPDX-License-Identifier: GPL-3.0-or-later
// TIFFs as scanners and photo programs write them: 12, 16 and 32-bit integer samples and
// floating-point ones, interleaved and in planes, in strips and in tiles, of grey, RGB, CMYK
// and CIE L*a*b*, each shown at 8 bits a channel; and what still cannot be shown, with its
// reason. ImageMagick writes and reads the variants on Linux; the files written here byte by
// byte run on Windows too, against levels worked out from the samples written.

#include "picture/picture.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

using testsupport::TestFolder;

using testsupport::Worst;
using testsupport::worstPixel;

using testsupport::noise;

namespace {

// The loader's own reading of the whole picture.
QImage shown(const QString& file) {
    QString reason;
    const auto picture = picture::readPictureHeader(file, &reason);
    if (!picture)
        throw std::runtime_error("refused: " + reason.toStdString());
    return picture::decodePicture(*picture, picture->ownSize);
}

// --- A TIFF written here tag by tag: uncompressed strips or tiles of any sample size.

struct Written {
    int width;
    int height;
    int bits;
    int samples;
    int photometric;
    int format = 1;       // SampleFormat: 1 unsigned, 2 signed, 3 floating point
    bool planes = false;  // PlanarConfiguration 2
    int tile = 0;         // the tiles' side, or strips
    int rowsPerStrip = 0; // 0: all the rows in one strip
    bool bigEndian = false;
    int extraSample = -1; // ExtraSamples' one value, if any
    int compression = 1;
    int inkSet = 0; // InkSet, when written
    // Sample c of pixel (x, y), its bits as stored (a float's own bits).
    std::function<std::uint64_t(int x, int y, int c)> sample;
};

class Bytes {
public:
    explicit Bytes(bool bigEndian) : m_big(bigEndian) {}
    void put(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            m_out.append(char(v >> (8 * (m_big ? bytes - 1 - i : i)) & 0xff));
    }
    QByteArray& data() { return m_out; }

private:
    bool m_big;
    QByteArray m_out;
};

QByteArray tiff(const Written& w) {
    Bytes out(w.bigEndian);
    out.data().append(w.bigEndian ? "MM" : "II");
    out.put(42, 2);
    out.put(0, 4); // the directory's offset, set at the end
    const int pieceWidth = w.tile ? w.tile : w.width;
    const int pieceHeight = w.tile ? w.tile : (w.rowsPerStrip ? w.rowsPerStrip : w.height);
    const int across = (w.width + pieceWidth - 1) / pieceWidth;
    const int down = (w.height + pieceHeight - 1) / pieceHeight;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
    for (int plane = 0; plane < (w.planes ? w.samples : 1); ++plane)
        for (int py = 0; py < down; ++py)
            for (int px = 0; px < across; ++px) {
                offsets.push_back(std::uint32_t(out.data().size()));
                // A strip at the foot holds the rows left; a tile is whole, padded.
                const int rows =
                    w.tile ? pieceHeight : std::min(pieceHeight, w.height - py * pieceHeight);
                for (int r = 0; r < rows; ++r) {
                    std::uint64_t acc = 0;
                    int held = 0;
                    for (int cx = 0; cx < pieceWidth; ++cx)
                        for (int c = 0; c < (w.planes ? 1 : w.samples); ++c) {
                            const int x = px * pieceWidth + cx;
                            const int y = py * pieceHeight + r;
                            const std::uint64_t v = x < w.width && y < w.height
                                                        ? w.sample(x, y, w.planes ? plane : c)
                                                        : 0;
                            if (w.bits % 8 == 0 && w.bits > 8) {
                                out.put(v, w.bits / 8); // in the file's byte order
                                continue;
                            }
                            acc = acc << w.bits | v; // packed from the high bit on
                            held += w.bits;
                            while (held >= 8) {
                                out.data().append(char(acc >> (held - 8) & 0xff));
                                held -= 8;
                            }
                        }
                    if (held > 0) // each row starts on a byte
                        out.data().append(char(acc << (8 - held) & 0xff));
                }
                if (w.compression == 8) { // deflated, as zlib writes it
                    const QByteArray piece = out.data().mid(offsets.back());
                    uLongf size = compressBound(uLong(piece.size()));
                    QByteArray deflated(qsizetype(size), '\0');
                    compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
                             reinterpret_cast<const Bytef*>(piece.data()), uLong(piece.size()));
                    out.data().replace(offsets.back(), piece.size(),
                                       deflated.left(qsizetype(size)));
                }
                counts.push_back(std::uint32_t(out.data().size()) - offsets.back());
            }
    struct Entry {
        int tag;
        int type; // 3 SHORT, 4 LONG
        std::vector<std::uint32_t> values;
    };
    std::vector<Entry> entries = {
        {256, 4, {std::uint32_t(w.width)}},
        {257, 4, {std::uint32_t(w.height)}},
        {258, 3, std::vector<std::uint32_t>(size_t(w.samples), std::uint32_t(w.bits))},
        {259, 3, {std::uint32_t(w.compression)}},
        {262, 3, {std::uint32_t(w.photometric)}},
        {277, 3, {std::uint32_t(w.samples)}},
        {284, 3, {w.planes ? 2u : 1u}},
        {339, 3, std::vector<std::uint32_t>(size_t(w.samples), std::uint32_t(w.format))},
    };
    if (w.tile) {
        entries.push_back({322, 4, {std::uint32_t(w.tile)}});
        entries.push_back({323, 4, {std::uint32_t(w.tile)}});
        entries.push_back({324, 4, offsets});
        entries.push_back({325, 4, counts});
    } else {
        entries.push_back({273, 4, offsets});
        entries.push_back({278, 4, {std::uint32_t(pieceHeight)}});
        entries.push_back({279, 4, counts});
    }
    if (w.extraSample >= 0)
        entries.push_back({338, 3, {std::uint32_t(w.extraSample)}});
    if (w.inkSet)
        entries.push_back({332, 3, {std::uint32_t(w.inkSet)}});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // Values longer than 4 bytes go before the directory.
    std::vector<std::uint32_t> at(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int size = entries[i].type == 3 ? 2 : 4;
        if (entries[i].values.size() * size_t(size) > 4) {
            if (out.data().size() % 2)
                out.data().append('\0');
            at[i] = std::uint32_t(out.data().size());
            for (std::uint32_t v : entries[i].values)
                out.put(v, size);
        }
    }
    if (out.data().size() % 2)
        out.data().append('\0');
    const auto directory = std::uint32_t(out.data().size());
    out.put(entries.size(), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int size = e.type == 3 ? 2 : 4;
        out.put(std::uint32_t(e.tag), 2);
        out.put(std::uint32_t(e.type), 2);
        out.put(e.values.size(), 4);
        if (at[i]) {
            out.put(at[i], 4);
        } else {
            for (std::uint32_t v : e.values)
                out.put(v, size);
            for (size_t k = e.values.size() * size_t(size); k < 4; ++k)
                out.data().append('\0');
        }
    }
    out.put(0, 4);
    Bytes offset(w.bigEndian);
    offset.put(directory, 4);
    out.data().replace(4, 4, offset.data());
    return out.data();
}

std::uint64_t floatBits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Half precision of a level that it holds exactly: 10 bits of fraction.
std::uint64_t halfBits(double level) {
    if (level == 0)
        return 0;
    int exponent = 0;
    const double fraction = std::frexp(level, &exponent); // level = fraction * 2^exponent
    const auto mantissa = std::uint64_t(std::lround((fraction * 2 - 1) * 1024));
    return std::uint64_t(exponent - 1 + 15) << 10 | mantissa;
}

int level8(double level) { return std::clamp(int(std::lround(level * 255)), 0, 255); }

} // namespace

// Files of each sample size and layout, with the levels they should show worked out from
// the samples: a sample n bits deep of value v shows as v*255/(2^n-1), rounded; a strip or
// a tile read at the wrong place, a plane taken for another, bytes in the wrong order or a
// bit out of place in a packed row moves levels by far more than the 1 allowed.
TEST(TiffSamples, WrittenSamplesShowAtTheirLevelsIn8Bits) {
    TestFolder folder;
    const auto level = [](int x, int y, int c, int bits) {
        return noise(x, y, c) & std::uint32_t((std::uint64_t(1) << bits) - 1);
    };
    const auto integer = [&](int bits) {
        return [=](int x, int y, int c) -> std::uint64_t { return level(x, y, c, bits); };
    };
    struct Case {
        std::string name;
        Written file;
        // The pixel at (x, y), as premultiplied levels.
        std::function<QRgb(int x, int y)> expected;
    };
    const auto rgbOf = [&](int bits, bool alpha) {
        return [=](int x, int y) {
            const double top = double((std::uint64_t(1) << bits) - 1);
            const auto at = [&](int c) { return level8(level(x, y, c, bits) / top); };
            return qPremultiply(qRgba(at(0), at(1), at(2), alpha ? at(3) : 255));
        };
    };
    // Levels of eighths of 1/64, which half precision and single precision hold exactly,
    // some beyond 1 and below 0, which show as 1 and 0.
    const auto floatLevel = [&](int x, int y, int c) {
        return double(int(noise(x, y, c) % 640) - 64) / 512;
    };
    const auto floatGrey = [&](int x, int y) {
        const int v = level8(floatLevel(x, y, 0));
        return qRgb(v, v, v);
    };
    const struct {
        double lab[3];
        QRgb rgb;
    } labAnchors[] = {{{100, 0, 0}, qRgb(255, 255, 255)},
                      {{0, 0, 0}, qRgb(0, 0, 0)},
                      {{53.585, 0, 0}, qRgb(128, 128, 128)},
                      {{53.2408, 80.0925, 67.2032}, qRgb(255, 0, 0)},
                      {{87.7347, -86.1827, 83.1793}, qRgb(0, 255, 0)},
                      {{32.2970, 79.1875, -107.8602}, qRgb(0, 0, 255)}};
    const std::vector<Case> cases = {
        {"16-bit RGB in strips of 3 rows",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 3,
                 .photometric = 2,
                 .rowsPerStrip = 3,
                 .sample = integer(16)},
         rgbOf(16, false)},
        {"16-bit RGB, big-endian, in planes",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 3,
                 .photometric = 2,
                 .planes = true,
                 .rowsPerStrip = 2,
                 .bigEndian = true,
                 .sample = integer(16)},
         rgbOf(16, false)},
        {"16-bit RGBA in planes, in tiles of 16",
         Written{.width = 37,
                 .height = 23,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .planes = true,
                 .tile = 16,
                 .extraSample = 2,
                 .sample = integer(16)},
         rgbOf(16, true)},
        {"12-bit RGB in tiles of 16",
         Written{.width = 13,
                 .height = 7,
                 .bits = 12,
                 .samples = 3,
                 .photometric = 2,
                 .tile = 16,
                 .sample = integer(12)},
         rgbOf(12, false)},
        // libtiff's RGBA reads tiles of fewer than 8 bits only from a mapped file, and Qt
        // 6.4's plugin reads no tiles.
        {"4-bit grey in tiles of 16",
         Written{.width = 37,
                 .height = 23,
                 .bits = 4,
                 .samples = 1,
                 .photometric = 1,
                 .tile = 16,
                 .sample = integer(4)},
         [&](int x, int y) {
             const int v = level8(level(x, y, 0, 4) / 15.0);
             return qRgb(v, v, v);
         }},
        {"2-bit RGB in tiles of 16",
         Written{.width = 13,
                 .height = 7,
                 .bits = 2,
                 .samples = 3,
                 .photometric = 2,
                 .tile = 16,
                 .sample = integer(2)},
         rgbOf(2, false)},
        // Its raster in libtiff's RGBA would be 17 MiB.
        {"8-bit RGB in one deflated tile of 2064",
         Written{.width = 37,
                 .height = 23,
                 .bits = 8,
                 .samples = 3,
                 .photometric = 2,
                 .tile = 2064,
                 .compression = 8,
                 .sample = integer(8)},
         rgbOf(8, false)},
        {"12-bit RGB in planes, big-endian",
         Written{.width = 13,
                 .height = 7,
                 .bits = 12,
                 .samples = 3,
                 .photometric = 2,
                 .planes = true,
                 .rowsPerStrip = 4,
                 .bigEndian = true,
                 .sample = integer(12)},
         rgbOf(12, false)},
        {"32-bit RGB",
         Written{.width = 13,
                 .height = 7,
                 .bits = 32,
                 .samples = 3,
                 .photometric = 2,
                 .bigEndian = true,
                 .sample = integer(32)},
         rgbOf(32, false)},
        {"10-bit grey, white at zero",
         Written{.width = 13,
                 .height = 7,
                 .bits = 10,
                 .samples = 1,
                 .photometric = 0,
                 .rowsPerStrip = 5,
                 .sample = integer(10)},
         [&](int x, int y) {
             const int v = 255 - level8(level(x, y, 0, 10) / 1023.0);
             return qRgb(v, v, v);
         }},
        {"32-bit floating-point grey in tiles",
         Written{
             .width = 37,
             .height = 23,
             .bits = 32,
             .samples = 1,
             .photometric = 1,
             .format = 3,
             .tile = 16,
             .bigEndian = true,
             .sample = [&](int x, int y, int) { return floatBits(float(floatLevel(x, y, 0))); }},
         floatGrey},
        {"16-bit floating-point grey",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 1,
                 .photometric = 1,
                 .format = 3,
                 .sample =
                     [&](int x, int y, int) {
                         const double v = floatLevel(x, y, 0);
                         return v < 0 ? halfBits(-v) | 0x8000 : halfBits(v);
                     }},
         floatGrey},
        // sRGB's white, black, grey and primaries by their published CIE L*a*b* (D65), in
        // planes, which ImageMagick does not write: a* and b* in 1/256ths, as TIFF has them.
        {"16-bit CIE L*a*b* in planes",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 3,
                 .photometric = 8,
                 .planes = true,
                 .rowsPerStrip = 3,
                 .sample =
                     [&](int x, int y, int c) {
                         const double value = labAnchors[size_t(x + y) % 6].lab[c];
                         return std::uint64_t(c == 0 ? std::lround(value * 65535 / 100)
                                                     : std::lround(value * 256) & 0xffff);
                     }},
         [&](int x, int y) { return labAnchors[size_t(x + y) % 6].rgb; }},
        {"16-bit CMYK in planes",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 5,
                 .planes = true,
                 .inkSet = 1,
                 .sample = integer(16)},
         [&](int x, int y) {
             const auto ink = [&](int c) { return level(x, y, c, 16) / 65535.0; };
             const auto channel = [&](int c) { return level8((1 - ink(c)) * (1 - ink(3))); };
             return qRgb(channel(0), channel(1), channel(2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = shown(folder.write("p.tif", tiff(c.file)));
        ASSERT_EQ(image.size(), QSize(c.file.width, c.file.height));
        QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                expected.setPixel(x, y, c.expected(x, y));
        const Worst worst = worstPixel(image, expected);
        EXPECT_LE(worst.difference, 1) << "at " << worst.at.x() << "," << worst.at.y();
    }
}

// Each sound file that cannot be shown says why, in the words the checker's warning gives.
TEST(TiffSamples, WhatCannotBeShownSaysWhy) {
    TestFolder folder;
    const auto zero = [](int, int, int) -> std::uint64_t { return 0; };
    const struct {
        const char* name;
        Written file;
        QString reason;
    } cases[] = {
        {"64-bit floating point",
         Written{.width = 13,
                 .height = 7,
                 .bits = 64,
                 .samples = 3,
                 .photometric = 2,
                 .format = 3,
                 .sample = zero},
         QStringLiteral("TIFF с 64-битными отсчётами не поддерживается")},
        {"64-bit integers in planes",
         Written{.width = 13,
                 .height = 7,
                 .bits = 64,
                 .samples = 1,
                 .photometric = 1,
                 .planes = true,
                 .bigEndian = true,
                 .sample = zero},
         QStringLiteral("TIFF с 64-битными отсчётами не поддерживается")},
        {"16-bit CMYK in JPEG",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 5,
                 .compression = 7,
                 .inkSet = 1,
                 .sample = zero},
         QStringLiteral("TIFF со сжатием JPEG и 16-битными отсчётами не поддерживается")},
        {"signed 16-bit RGB",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 3,
                 .photometric = 2,
                 .format = 2,
                 .sample = zero},
         QStringLiteral("TIFF со знаковыми целыми отсчётами не поддерживается")},
        {"24-bit floating point",
         Written{.width = 13,
                 .height = 7,
                 .bits = 24,
                 .samples = 1,
                 .photometric = 1,
                 .format = 3,
                 .sample = zero},
         QStringLiteral("TIFF с 24-битными дробными отсчётами не поддерживается")},
        {"inks other than CMYK",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 5,
                 .inkSet = 2,
                 .sample = zero},
         QStringLiteral("TIFF с красками, кроме CMYK, не поддерживается")},
        {"a compression of no codec",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 3,
                 .photometric = 2,
                 .compression = 60001,
                 .sample = zero},
         QStringLiteral("TIFF со сжатием 60001 не поддерживается")},
        {"floating-point CIE L*a*b*",
         Written{.width = 13,
                 .height = 7,
                 .bits = 32,
                 .samples = 3,
                 .photometric = 8,
                 .format = 3,
                 .sample = zero},
         QStringLiteral("TIFF в CIE L*a*b* с дробными отсчётами не поддерживается")},
        {"complex integers",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 1,
                 .photometric = 1,
                 .format = 5,
                 .sample = zero},
         QStringLiteral("TIFF с комплексными или неопределёнными отсчётами не поддерживается")},
        {"samples of no stated format",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 1,
                 .photometric = 1,
                 .format = 4,
                 .sample = zero},
         QStringLiteral("TIFF с комплексными или неопределёнными отсчётами не поддерживается")},
        {"16-bit RGB of one sample",
         Written{
             .width = 13, .height = 7, .bits = 16, .samples = 1, .photometric = 2, .sample = zero},
         QStringLiteral("в TIFF на точку 1 отсчётов, меньше, чем у её цвета")},
        // A file that two of them fit is refused for the one checked first.
        {"no codec, and 64-bit samples",
         Written{.width = 13,
                 .height = 7,
                 .bits = 64,
                 .samples = 1,
                 .photometric = 1,
                 .compression = 60001,
                 .sample = zero},
         QStringLiteral("TIFF со сжатием 60001 не поддерживается")},
        {"64-bit samples, and inks other than CMYK",
         Written{.width = 13,
                 .height = 7,
                 .bits = 64,
                 .samples = 4,
                 .photometric = 5,
                 .inkSet = 2,
                 .sample = zero},
         QStringLiteral("TIFF с 64-битными отсчётами не поддерживается")},
        {"inks other than CMYK, and signed samples",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 5,
                 .format = 2,
                 .inkSet = 2,
                 .sample = zero},
         QStringLiteral("TIFF с красками, кроме CMYK, не поддерживается")},
        {"signed samples, and RGB of one sample",
         Written{.width = 13,
                 .height = 7,
                 .bits = 16,
                 .samples = 1,
                 .photometric = 2,
                 .format = 2,
                 .sample = zero},
         QStringLiteral("TIFF со знаковыми целыми отсчётами не поддерживается")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        EXPECT_FALSE(picture::readPictureHeader(folder.write("p.tif", tiff(c.file)), &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// A strip or a tile is decoded whole, each plane read beside the others: one that holds more
// than the loader's limit in bytes is not decoded, and says so; one at the limit is shown.
TEST(TiffSamples, APieceBeyondTheLimitInBytesIsRefused) {
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1); // 1 MiB
    struct Restore {
        int megabytes;
        ~Restore() { QImageReader::setAllocationLimit(megabytes); }
    } restore{previous};
    TestFolder folder;
    const auto grey = [](int x, int y, int c) -> std::uint64_t {
        return (x * 7 + y * 13 + c * 101) % 256;
    };
    // 8-bit RGB and three samples of no stated meaning, through libtiff's RGBA reader: 6 bytes
    // a pixel, 512x341 of them just under a mebibyte; a row more below the strip.
    const auto withExtras = [&grey](int rows) {
        return Written{.width = 512,
                       .height = rows + 1,
                       .bits = 8,
                       .samples = 6,
                       .photometric = 2,
                       .rowsPerStrip = rows,
                       .extraSample = 0,
                       .sample = grey};
    };
    // 16-bit RGBA: 8 bytes a pixel, 512x256 of them a mebibyte, and the whole picture within
    // the limit of 4 bytes a pixel.
    const struct {
        const char* name;
        Written file;
        bool shown;
    } cases[] = {
        {"a strip of exactly the limit",
         Written{.width = 512,
                 .height = 257,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .rowsPerStrip = 256,
                 .extraSample = 2,
                 .sample = grey},
         true},
        {"a strip a row beyond",
         Written{.width = 512,
                 .height = 258,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .rowsPerStrip = 257,
                 .extraSample = 2,
                 .sample = grey},
         false},
        // libtiff reads the one strip of an uncompressed picture a few rows at a time.
        {"the whole picture in one uncompressed strip",
         Written{.width = 512,
                 .height = 258,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .extraSample = 2,
                 .sample = grey},
         true},
        {"planes that together are the limit",
         Written{.width = 512,
                 .height = 256,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .planes = true,
                 .extraSample = 2,
                 .sample = grey},
         true},
        {"planes that together are beyond",
         Written{.width = 512,
                 .height = 257,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .planes = true,
                 .extraSample = 2,
                 .sample = grey},
         false},
        {"a strip of RGB and extra samples just under the limit", withExtras(341), true},
        {"a strip of RGB and extra samples a row beyond", withExtras(342), false},
        {"a tile of 512 a side, 2 MiB",
         Written{.width = 300,
                 .height = 200,
                 .bits = 16,
                 .samples = 4,
                 .photometric = 2,
                 .tile = 512,
                 .extraSample = 2,
                 .sample = grey},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const auto picture =
            picture::readPictureHeader(folder.write("p.tif", tiff(c.file)), &reason);
        if (c.shown) {
            ASSERT_TRUE(picture) << reason.toStdString();
            const QImage image = picture::decodePicture(*picture, {17, 9});
            EXPECT_EQ(image.size(), QSize(17, 9));
        } else {
            EXPECT_FALSE(picture);
            EXPECT_EQ(reason, QStringLiteral("%1 TIFF%2 больше 1048576 байт")
                                  .arg(c.file.tile ? "плитка" : "полоса",
                                       c.file.planes ? " во всех её плоскостях" : ""));
        }
    }
}

// A picture beyond the loader's limit is refused for its size before anything else is
// judged; within it, for what cannot be shown.
TEST(TiffSamples, ASizeBeyondTheLimitIsSaidFirst) {
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1); // 1 MiB: 262 144 pixels
    struct Restore {
        int megabytes;
        ~Restore() { QImageReader::setAllocationLimit(megabytes); }
    } restore{previous};
    TestFolder folder;
    const auto bilevel = [](int width) {
        return Written{.width = width,
                       .height = 512,
                       .bits = 1,
                       .samples = 1,
                       .photometric = 1,
                       .compression = 60001,
                       .sample = [](int, int, int) -> std::uint64_t { return 0; }};
    };
    QString reason;
    EXPECT_FALSE(picture::readPictureHeader(folder.write("at.tif", tiff(bilevel(512))), &reason));
    EXPECT_EQ(reason, QStringLiteral("TIFF со сжатием 60001 не поддерживается"));
    EXPECT_FALSE(
        picture::readPictureHeader(folder.write("beyond.tif", tiff(bilevel(513))), &reason));
    EXPECT_EQ(reason, QStringLiteral("картинка 513×512 слишком велика"));
}

// ImageMagick writes and reads the variants on Linux only: Wine starts no Unix program.
#if !defined(_WIN32)
namespace {

// Noise of 16 bits a channel, so that the reduction to 8 bits meets every level.
QString source16(const TestFolder& folder, QSize size, bool alpha) {
    QImage image(size, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t a = noise(x, y, 1);
            const std::uint32_t b = noise(x, y, 2);
            image.setPixelColor(x, y,
                                QColor(QRgba64::fromRgba64(quint16(a), quint16(a >> 16), quint16(b),
                                                           alpha ? quint16(b >> 16) : 0xffff)));
        }
    const QString file = folder.filePath(
        QStringLiteral("source-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(alpha));
    if (!image.save(file))
        throw std::runtime_error("cannot write a source picture");
    return file;
}

// ImageMagick's reading in sRGB at 8 bits a channel, as raw bytes.
QImage magickReading(const QString& file, QSize size) {
    const QString raw = file + QStringLiteral(".rgba");
    testsupport::runTool(QStringLiteral("convert"),
                         {file, "-colorspace", "sRGB", "-depth", "8", "rgba:" + raw});
    const QByteArray bytes = testsupport::readAll(raw);
    if (bytes.size() != qsizetype(size.width()) * size.height() * 4)
        throw std::runtime_error("ImageMagick read " + file.toStdString() + " at another size");
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(),
                  QImage::Format_RGBA8888)
        .copy();
}

// The first value of a tag of the file's first directory; -1 when it has none.
std::int64_t tagValue(const QByteArray& file, int tag) {
    const bool big = file.startsWith("MM");
    const auto at = [&](qsizetype offset, int bytes) -> std::int64_t {
        if (offset < 0 || offset + bytes > file.size())
            return -1;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(file[offset + i]))
                 << (8 * (big ? bytes - 1 - i : i));
        return std::int64_t(v);
    };
    const std::int64_t directory = at(4, 4);
    const std::int64_t entries = at(directory, 2);
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::int64_t entry = directory + 2 + 12 * i;
        if (at(entry, 2) != tag)
            continue;
        const int size = at(entry + 2, 2) == 3 ? 2 : 4;
        const std::int64_t count = at(entry + 4, 4);
        return at(count * size > 4 ? at(entry + 8, 4) : entry + 8, size);
    }
    return -1;
}

} // namespace

// Each sample size, layout and colour model as ImageMagick writes it, at sizes that strips
// and tiles of 16 do not divide, compared by the worst pixel with ImageMagick's own reading.
// The tags each file should carry are checked first, so that an option ImageMagick ignored
// cannot leave a variant untried.
TEST(TiffSamples, VariantsLikeImageMagick) {
    TestFolder folder;
    struct Tags {
        int bits;
        int format; // 1 unsigned, 3 floating point
        int planar; // 1 interleaved, 2 in planes
        bool tiled;
        int photometric;
    };
    const QSize strips(13, 7);
    const QSize tiles(37, 23);
    const QStringList tiled = {"-define", "tiff:tile-geometry=16x16"};
    const QStringList rows3 = {"-define", "tiff:rows-per-strip=3"};
    const QStringList planes = {"-interlace", "plane"};
    const QStringList floating = {"-define", "quantum:format=floating-point"};
    const QStringList cmyk = {"-colorspace", "CMYK"};
    const QStringList lab = {"-colorspace", "Lab"};
    const struct {
        const char* name;
        QSize size;
        bool alpha;
        QStringList options;
        Tags tags;
        // ImageMagick's reading to 8 bits and ours differ by one where the level lies half
        // way. It reads CIE L*a*b*'s 8-bit a* and b* half a unit high (-31 as -31.5) and
        // 16-bit ones in 1/257ths, not TIFF's 1/256ths: 16 and 7 levels at most on this
        // noise, in its darkest channels; the published colours above hold ours to 1.
        int tolerance = 1;
        // ImageMagick's file rewritten by tiffcp with these, where ImageMagick has no way.
        QStringList tiffcp = {};
    } kinds[] = {
        {"16-bit RGB, LZW with prediction",
         strips,
         false,
         QStringList{"-depth", "16", "-compress", "LZW", "-define", "tiff:predictor=2"} + rows3,
         {16, 1, 1, false, 2}},
        {"16-bit RGB in planes",
         strips,
         false,
         QStringList{"-depth", "16"} + planes + rows3,
         {16, 1, 2, false, 2}},
        {"16-bit RGB in planes, in tiles",
         tiles,
         false,
         QStringList{"-depth", "16", "-compress", "Zip"} + planes + tiled,
         {16, 1, 2, true, 2}},
        {"16-bit RGBA in planes, in tiles",
         tiles,
         true,
         QStringList{"-depth", "16"} + planes + tiled,
         {16, 1, 2, true, 2}},
        {"16-bit RGBA, big-endian",
         strips,
         true,
         QStringList{"-depth", "16", "-endian", "MSB"} + rows3,
         {16, 1, 1, false, 2}},
        {"16-bit RGBA, associated, in tiles",
         tiles,
         true,
         QStringList{"-depth", "16", "-define", "tiff:alpha=associated"} + tiled,
         {16, 1, 1, true, 2}},
        {"12-bit RGB", strips, false, QStringList{"-depth", "12"} + rows3, {12, 1, 1, false, 2}},
        {"12-bit RGBA in planes, in tiles",
         tiles,
         true,
         QStringList{"-depth", "12", "-compress", "LZW"} + planes + tiled,
         {12, 1, 2, true, 2}},
        {"32-bit RGB in tiles",
         tiles,
         false,
         QStringList{"-depth", "32"} + tiled,
         {32, 1, 1, true, 2}},
        {"32-bit floating-point RGB, Deflate with prediction",
         strips,
         false,
         QStringList{"-depth", "32", "-compress", "Zip", "-define", "tiff:predictor=3"} + floating +
             rows3,
         {32, 3, 1, false, 2}},
        {"32-bit floating-point RGBA in planes, in tiles",
         tiles,
         true,
         QStringList{"-depth", "32"} + floating + planes + tiled,
         {32, 3, 2, true, 2}},
        {"16-bit floating-point RGB",
         strips,
         false,
         QStringList{"-depth", "16"} + floating,
         {16, 3, 1, false, 2}},
        {"16-bit grey",
         strips,
         false,
         {"-colorspace", "gray", "-depth", "16"},
         {16, 1, 1, false, 1}},
        {"32-bit floating-point grey in tiles",
         tiles,
         false,
         QStringList{"-colorspace", "gray", "-depth", "32"} + floating + tiled,
         {32, 3, 1, true, 1}},
        {"16-bit CMYK",
         strips,
         false,
         cmyk + QStringList{"-depth", "16"} + rows3,
         {16, 1, 1, false, 5}},
        // ImageMagick writes CMYK in planes only at 8 bits; 16 are written here above.
        {"16-bit CMYK in tiles",
         tiles,
         false,
         cmyk + QStringList{"-depth", "16"} + tiled,
         {16, 1, 1, true, 5}},
        {"8-bit CMYK in planes, JPEG",
         tiles,
         false,
         cmyk + QStringList{"-depth", "8"},
         {8, 1, 2, false, 5},
         1,
         {"-p", "separate", "-c", "jpeg:90", "-r", "8"}},
        {"16-bit RGB in tiles of 16, by tiffcp",
         tiles,
         false,
         {"-depth", "16"},
         {16, 1, 1, true, 2},
         1,
         {"-t", "-w", "16", "-l", "16", "-c", "lzw:2"}},
        {"8-bit CIE L*a*b*",
         strips,
         false,
         lab + QStringList{"-depth", "8"},
         {8, 1, 1, false, 8},
         16},
        {"16-bit CIE L*a*b* in tiles",
         tiles,
         false,
         lab + QStringList{"-depth", "16"} + tiled,
         {16, 1, 1, true, 8},
         8},
    };
    int n = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString file = folder.filePath(QStringLiteral("%1.tif").arg(n++));
        testsupport::runTool(
            QStringLiteral("convert"),
            QStringList{source16(folder, k.size, k.alpha), "-alpha", k.alpha ? "on" : "off"} +
                k.options + QStringList{"tiff:" + file});
        if (!k.tiffcp.isEmpty()) {
            QFile::rename(file, file + ".magick.tif");
            testsupport::runTool(QStringLiteral("tiffcp"),
                                 k.tiffcp + QStringList{file + ".magick.tif", file});
        }
        const QByteArray bytes = testsupport::readAll(file);
        ASSERT_EQ(tagValue(bytes, 258), k.tags.bits);
        ASSERT_EQ(std::max<std::int64_t>(tagValue(bytes, 339), 1), k.tags.format);
        ASSERT_EQ(std::max<std::int64_t>(tagValue(bytes, 284), 1), k.tags.planar);
        ASSERT_EQ(tagValue(bytes, 322) > 0, k.tags.tiled);
        ASSERT_EQ(tagValue(bytes, 262), k.tags.photometric);
        const QImage image = shown(file);
        ASSERT_EQ(image.size(), k.size);
        const Worst worst = worstPixel(image, magickReading(file, k.size));
        EXPECT_LE(worst.difference, k.tolerance) << "at " << worst.at.x() << "," << worst.at.y();
    }
}
#endif
