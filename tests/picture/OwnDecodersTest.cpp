// SPDX-License-Identifier: GPL-3.0-or-later
// The own decoders, one table of files for each format that spans the variants the format
// allows, at sizes that are not round: each file decoded at several shown sizes and compared,
// by its worst pixel, with an independent decoder's reading of the whole file (Qt's plugin or
// ImageMagick) scaled by this file's own arithmetic.

#include "costlypictures.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::runTool;
using testsupport::TestFolder;

using testsupport::Worst;
using testsupport::worstPixel;

using testsupport::noise;

namespace {

// Neighbouring pixels differ by much, so that a row or a column out of place, a pixel
// dropped or a weight off shows in the worst pixel.
#if !defined(_WIN32)
// Waves of about twenty pixels: a lossy format keeps them, interpolations agree on them, and
// a row or a column out of place still moves levels by tens.
QImage waves(QSize size, bool alpha) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const auto wave = [&](double fx, double fy, double phase) {
                return int(std::lround(127.5 + 120 * std::sin(fx * x + fy * y + phase)));
            };
            image.setPixel(x, y,
                           qRgba(wave(0.35, 0.1, 0), wave(-0.15, 0.3, 1), wave(0.2, -0.25, 2),
                                 alpha ? wave(0.12, 0.18, 3) : 255));
        }
    return image;
}
#endif

QImage colourful(QSize size, bool alpha) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t n = noise(x, y);
            image.setPixel(x, y,
                           qRgba(int(n & 0xff), int(n >> 8 & 0xff), int(n >> 16 & 0xff),
                                 alpha ? int(n >> 24) : 255));
        }
    return image;
}

// A palette picture of colours indices; runs > 1 gives runs of one index, of 1 to runs
// pixels, for the run-length kinds.
QImage indexed(QSize size, int colours, int runs = 1) {
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t n = noise(i, 0, 7);
        table.append(qRgb(int(n & 0xff), int(n >> 8 & 0xff), int(n >> 16 & 0xff)));
    }
    image.setColorTable(table);
    for (int y = 0; y < size.height(); ++y) {
        const int run = 1 + y % runs;
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, noise(x / run, y) % std::uint32_t(colours));
    }
    return image;
}

// Each target cell the mean of the source area it covers, in doubles, over premultiplied
// pixels.
QImage areaAverage(const QImage& source, QSize to) {
    const QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = from.width();
    const int sh = from.height();
    std::vector<double> sums(4 * size_t(to.width()) * size_t(to.height()));
    // Source pixel i spans [i*t/s, (i+1)*t/s) of the target's cells.
    const auto cover = [](int i, int s, int t, auto&& add) {
        const double begin = double(i) * t / s;
        const double end = double(i + 1) * t / s;
        for (int c = int(std::floor(begin)); c < t && c < end; ++c)
            add(c, std::min(end, c + 1.0) - std::max(begin, double(c)));
    };
    for (int y = 0; y < sh; ++y)
        cover(y, sh, to.height(), [&](int row, double wy) {
            for (int x = 0; x < sw; ++x)
                cover(x, sw, to.width(), [&](int column, double wx) {
                    const QRgb p = from.pixel(x, y);
                    double* cell = &sums[4 * (size_t(row) * size_t(to.width()) + size_t(column))];
                    const double w = wx * wy;
                    cell[0] += w * qRed(p);
                    cell[1] += w * qGreen(p);
                    cell[2] += w * qBlue(p);
                    cell[3] += w * qAlpha(p);
                });
        });
    QImage out(to, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x) {
            const double* cell = &sums[4 * (size_t(y) * size_t(to.width()) + size_t(x))];
            const auto level = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int a = level(cell[3]);
            out.setPixel(x, y,
                         qRgba(std::min(level(cell[0]), a), std::min(level(cell[1]), a),
                               std::min(level(cell[2]), a), a));
        }
    return out;
}

// What the shown size should hold: shrunk by area where the picture is larger, then grown
// by Qt's smooth scaling where it is smaller.
QImage expectedAt(const QImage& whole, QSize size) {
    const QSize shrunk = whole.size().boundedTo(size);
    QImage image = shrunk == whole.size()
                       ? whole.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       : areaAverage(whole, shrunk);
    if (!whole.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (shrunk != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage qtReading(const QString& file) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("Qt cannot read " + file.toStdString() + ": " +
                                 reader.errorString().toStdString());
    return image;
}

// Debian's picture tools (ImageMagick, cwebp, webpmux) make fixtures and references only on
// Linux: Wine starts no Unix program from a Windows one.
#if !defined(_WIN32)
// ImageMagick's reading, handed over as a PNG that is not interlaced, which Qt's plugin
// reads and not an own decoder. frame picks one of several pictures in the file.
QImage magickReading(const QString& file, const QStringList& options = {}) {
    const QString png = file + QStringLiteral(".magick.png");
    runTool(QStringLiteral("convert"), QStringList{file} + options + QStringList{"png32:" + png});
    return qtReading(png);
}
#endif

struct Fixture {
    std::string name;
    QString file;
    // The largest difference of a channel the worst pixel may show.
    int tolerance;
    // The independent reading; Qt's plugin's when it is null.
    QImage reference = {};
    // The shown sizes, when not the usual ones.
    std::vector<QSize> sizes = {};
};

// The shown sizes: the picture's own, shrunk by ratios that are no simple fractions, grown
// across while shrunk down, and grown both ways.
std::vector<QSize> shownSizes(QSize own) {
    const auto part = [](int v, int num, int den) { return std::max(1, v * num / den); };
    return {own,
            {part(own.width(), 5, 7), part(own.height(), 3, 5)},
            {own.width() * 2 + 1, part(own.height(), 2, 3)},
            {own.width() + 3, own.height() * 3 - 1},
            {1, 1}};
}

void expectLikeTheReference(const std::vector<Fixture>& fixtures) {
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const QImage whole = f.reference.isNull() ? qtReading(f.file) : f.reference;
        const auto picture = picture::readPictureHeader(f.file);
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->ownSize, whole.size());
        for (const QSize size : f.sizes.empty() ? shownSizes(whole.size()) : f.sizes) {
            const QImage image = picture::decodePicture(*picture, size);
            ASSERT_EQ(image.size(), size);
            const Worst worst = worstPixel(image, expectedAt(whole, size));
            EXPECT_LE(worst.difference, f.tolerance)
                << "at " << size.width() << "x" << size.height() << ", pixel " << worst.at.x()
                << "," << worst.at.y();
        }
    }
}

// --- BMP, written here field by field, so that every variant is there as asked.

enum BmpCompression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct BmpKind {
    int bits;
    std::uint32_t compression = Rgb;
    int headerSize = 40;
    bool topDown = false;
    std::array<std::uint32_t, 4> masks = {}; // red, green, blue, alpha
    int coloursUsed = 0;
    bool deltas = false; // run-length: runs of index 0 skipped by deltas and an early end
};

void put(QByteArray& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i) & 0xff));
}

// Run-length rows: repeats as encoded runs, the rest in absolute runs of three or more.
QByteArray runLength(const QImage& image, bool four, bool deltas) {
    QByteArray out;
    const int w = image.width();
    // The top rows, written last, left to the early end when they are all index 0.
    int firstRow = 0;
    if (deltas)
        while (firstRow < image.height() && [&] {
            for (int x = 0; x < w; ++x)
                if (image.pixelIndex(x, firstRow) != 0)
                    return false;
            return true;
        }())
            ++firstRow;
    for (int y = image.height() - 1; y >= firstRow; --y) {
        int x = 0;
        const auto at = [&](int i) { return image.pixelIndex(i, y); };
        while (x < w) {
            // A run of RLE4 repeats a pair of indices.
            int run = 1;
            while (x + run < w && run < 255 && at(x + run) == at(x + (four ? run % 2 : 0)))
                ++run;
            if (deltas && at(x) == 0 && run >= 3 && x + run < w) {
                out.append(char(0)).append(char(2)).append(char(run)).append(char(0));
                x += run;
            } else if (run >= 3 || w - x < 3) {
                const int v = four ? (at(x) << 4 | at(run > 1 ? x + 1 : x)) : at(x);
                out.append(char(run)).append(char(v));
                x += run;
            } else {
                int n = 0; // up to the next run of three
                while (x + n < w && n < 254 &&
                       !(x + n + 2 < w && at(x + n) == at(x + n + 1) && at(x + n) == at(x + n + 2)))
                    ++n;
                n = std::max(n, 3);
                n = std::min(n, w - x);
                out.append(char(0)).append(char(n));
                QByteArray data;
                for (int i = 0; i < n; ++i)
                    if (!four)
                        data.append(char(at(x + i)));
                    else if (i % 2 == 0)
                        data.append(char(at(x + i) << 4));
                    else
                        data.back() = char(data.back() | at(x + i));
                if (data.size() % 2)
                    data.append(char(0));
                out += data;
                x += n;
            }
        }
        out.append(char(0)).append(char(0));
    }
    if (out.size() >= 2)
        out.chop(2);
    out.append(char(0)).append(char(1));
    return out;
}

QByteArray bmp(const QImage& image, const BmpKind& kind) {
    const int w = image.width();
    const int h = image.height();
    const bool core = kind.headerSize == 12;
    const int paletteEntries =
        kind.bits <= 8 ? (kind.coloursUsed ? kind.coloursUsed : 1 << kind.bits) : 0;
    const int extraMasks = kind.headerSize == 40 && kind.compression == BitFields ? 12 : 0;
    const int offBits = 14 + kind.headerSize + extraMasks + paletteEntries * (core ? 3 : 4);
    QByteArray pixels;
    if (kind.compression == Rle8 || kind.compression == Rle4) {
        pixels = runLength(image, kind.compression == Rle4, kind.deltas);
    } else {
        const int stride = (w * kind.bits + 31) / 32 * 4;
        for (int i = 0; i < h; ++i) {
            const int y = kind.topDown ? i : h - 1 - i;
            QByteArray line(stride, '\0');
            for (int x = 0; x < w; ++x) {
                if (kind.bits <= 8) {
                    const int v = image.pixelIndex(x, y);
                    const int bit = x * kind.bits;
                    line[bit / 8] = char(line[bit / 8] | v << (8 - kind.bits - bit % 8));
                    continue;
                }
                const QRgb p = image.pixel(x, y);
                if (kind.bits == 24) {
                    line[3 * x] = char(qBlue(p));
                    line[3 * x + 1] = char(qGreen(p));
                    line[3 * x + 2] = char(qRed(p));
                    continue;
                }
                std::uint32_t v = 0;
                const int levels[] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                for (int c = 0; c < 4; ++c) {
                    const std::uint32_t m = kind.masks[size_t(c)];
                    if (!m)
                        continue;
                    const int shift = std::countr_zero(m);
                    const int bits = std::popcount(m);
                    v |= (std::uint32_t(levels[c]) >> (8 - bits)) << shift;
                }
                if (kind.compression == Rgb && kind.bits == 32)
                    v |= 0x5a000000u; // a fourth byte that means nothing
                for (int b = 0; b < kind.bits / 8; ++b)
                    line[kind.bits / 8 * x + b] = char(v >> (8 * b));
            }
            pixels += line;
        }
    }
    QByteArray out("BM");
    put(out, std::uint32_t(offBits + pixels.size()), 4);
    put(out, 0, 4);
    put(out, std::uint32_t(offBits), 4);
    put(out, std::uint32_t(kind.headerSize), 4);
    if (core) {
        put(out, std::uint32_t(w), 2);
        put(out, std::uint32_t(h), 2);
        put(out, 1, 2);
        put(out, std::uint32_t(kind.bits), 2);
    } else {
        put(out, std::uint32_t(w), 4);
        put(out, std::uint32_t(kind.topDown ? -h : h), 4);
        put(out, 1, 2);
        put(out, std::uint32_t(kind.bits), 2);
        put(out, kind.compression, 4);
        put(out, std::uint32_t(pixels.size()), 4);
        put(out, 2835, 4);
        put(out, 2835, 4);
        put(out, std::uint32_t(kind.coloursUsed), 4);
        put(out, 0, 4);
        if (kind.headerSize > 40) {
            for (const std::uint32_t m : kind.masks)
                put(out, m, 4);
            put(out, 0x73524742, 4); // sRGB
            out.append(QByteArray(kind.headerSize - 60, '\0'));
        } else if (extraMasks) {
            for (int c = 0; c < 3; ++c)
                put(out, kind.masks[size_t(c)], 4);
        }
    }
    if (kind.bits <= 8) {
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < paletteEntries; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (!core)
                out.append(char(0));
        }
    }
    return out + pixels;
}

// The picture's levels as bit fields of the masks keep them, widened to 8 bits: the largest
// level of n bits to 255.
QImage widened(const QImage& image, const std::array<std::uint32_t, 4>& masks) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto widen = [](int level, std::uint32_t mask) {
        if (!mask)
            return 255;
        const int bits = std::popcount(mask);
        return (level >> (8 - bits)) * 255 / ((1 << bits) - 1);
    };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            out.setPixel(x, y,
                         qRgba(widen(qRed(p), masks[0]), widen(qGreen(p), masks[1]),
                               widen(qBlue(p), masks[2]), widen(qAlpha(p), masks[3])));
        }
    return masks[3] ? out : out.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Every depth, both run-length kinds, bit fields with and without alpha, the three header
// kinds, bottom-up and top-down, at widths that leave each amount of row padding.
TEST(OwnDecoders, Bmp) {
    TestFolder folder;
    // Index 0 black in the run-length pictures with skipped pixels: what a skip leaves.
    QImage withHoles = indexed({37, 23}, 200, 4);
    withHoles.setColor(0, qRgb(0, 0, 0));
    for (int y = 0; y < 6; ++y) // the top rows, written last, all skipped
        for (int x = 0; x < 37; ++x)
            withHoles.setPixel(x, y, 0);
    for (int y = 9; y < 15; ++y)
        for (int x = 5; x < 20; ++x)
            withHoles.setPixel(x, y, 0);
    QImage holes4 = withHoles.convertToFormat(QImage::Format_Indexed8);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            holes4.setPixel(x, y, holes4.pixelIndex(x, y) % 16);
    holes4.setColorTable(holes4.colorTable().mid(0, 16));
    // Runs of two indices taking turns, as RLE4 allows, on every second row.
    QImage pairs = indexed({37, 23}, 16, 5);
    for (int y = 1; y < 23; y += 2)
        for (int x = 0; x < 37; ++x)
            pairs.setPixel(x, y, noise(x / 6, y, x % 2) % 16);
    const std::array<std::uint32_t, 4> rgb555 = {0x7c00, 0x03e0, 0x001f, 0};
    const std::array<std::uint32_t, 4> rgb565 = {0xf800, 0x07e0, 0x001f, 0};
    const std::array<std::uint32_t, 4> argb4444 = {0x0f00, 0x00f0, 0x000f, 0xf000};
    const std::array<std::uint32_t, 4> bgra = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    const std::array<std::uint32_t, 4> rgbx = {0xff000000, 0x00ff0000, 0x0000ff00, 0};
    const std::array<std::uint32_t, 4> rgb32 = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};
    const struct {
        const char* name;
        QImage image;
        BmpKind kind;
    } kinds[] = {
        {"1 bit, 37 wide", indexed({37, 23}, 2), {1}},
        {"1 bit, 33 wide, top-down", indexed({33, 9}, 2), {1, Rgb, 40, true}},
        {"1 bit, core header", indexed({9, 5}, 2), {1, Rgb, 12}},
        {"4 bits, 37 wide", indexed({37, 23}, 16), {4}},
        {"4 bits, 7 wide, top-down, 11 colours used",
         indexed({7, 4}, 11),
         {4, Rgb, 40, true, {}, 11}},
        {"4 bits, run-length", pairs, {4, Rle4}},
        {"4 bits, run-length, skips", holes4, {4, Rle4, 40, false, {}, 0, true}},
        {"8 bits, 37 wide", indexed({37, 23}, 256), {8}},
        {"8 bits, 3 wide, 100 colours used", indexed({3, 2}, 100), {8, Rgb, 40, false, {}, 100}},
        {"8 bits, core header", indexed({13, 7}, 256), {8, Rgb, 12}},
        {"8 bits, run-length", indexed({37, 23}, 200, 5), {8, Rle8}},
        {"8 bits, run-length, skips", withHoles, {8, Rle8, 40, false, {}, 0, true}},
        {"16 bits, 5-5-5", colourful({37, 23}, false), {16, Rgb, 40, false, rgb555}},
        {"16 bits, 5-5-5, top-down, 1 wide", colourful({1, 5}, false), {16, Rgb, 40, true, rgb555}},
        {"16 bits, 5-6-5 fields", colourful({37, 23}, false), {16, BitFields, 40, false, rgb565}},
        {"16 bits, 4-4-4-4 fields in a V4 header",
         colourful({37, 23}, true),
         {16, BitFields, 108, false, argb4444}},
        {"24 bits, 37 wide", colourful({37, 23}, false), {24}},
        {"24 bits, 5 wide, top-down", colourful({5, 3}, false), {24, Rgb, 40, true}},
        {"24 bits, 1x1", colourful({1, 1}, false), {24}},
        {"24 bits, core header", colourful({6, 7}, false), {24, Rgb, 12}},
        {"32 bits, the fourth byte unused",
         colourful({37, 23}, false),
         {32, Rgb, 40, false, rgb32}},
        {"32 bits, fields with alpha in a V5 header",
         colourful({37, 23}, true),
         {32, BitFields, 124, false, bgra}},
        {"32 bits, fields in another order, top-down",
         colourful({19, 11}, false),
         {32, BitFields, 40, true, rgbx}},
    };
    std::vector<Fixture> fixtures;
    int n = 0;
    for (const auto& k : kinds) {
        const QString file = folder.write(QStringLiteral("%1.bmp").arg(n++), bmp(k.image, k.kind));
        // Qt's plugin widens a level of fewer than 8 bits by a shift, 31 to 248, ImageMagick
        // 15 to 240: the written levels widened here are the reference. What runs skip Qt's
        // plugin leaves in another colour and ImageMagick refuses to read: the written
        // picture is the reference there, its index 0 black.
        QImage reference;
        if (k.kind.bits == 16)
            reference = widened(k.image, k.kind.masks);
        else if (k.kind.deltas)
            reference = k.image.convertToFormat(QImage::Format_RGB32);
        // A cell's mean rounded in floats against doubles: one level either way.
        fixtures.push_back({k.name, file, 1, reference});
    }
    expectLikeTheReference(fixtures);
}

#if !defined(_WIN32)
namespace {

// A picture of the noise, or of waves, at size, saved by Qt as a PNG for the tools to
// convert.
QString source(const TestFolder& folder, QSize size, bool alpha, bool smooth = false) {
    const QString file = folder.filePath(QStringLiteral("source-%1x%2%3%4.png")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(alpha)
                                             .arg(smooth));
    if (!(smooth ? waves(size, alpha) : colourful(size, alpha)).save(file))
        throw std::runtime_error("cannot write a source picture");
    return file;
}

// ImageMagick's convert from a source picture of size to out, with options.
QString convert(const TestFolder& folder, QSize size, bool alpha, const QString& out,
                const QStringList& options) {
    runTool(QStringLiteral("convert"),
            QStringList{source(folder, size, alpha)} + options + QStringList{out});
    return folder.filePath(out.section(QLatin1Char(':'), -1));
}

} // namespace

// Interlaced and not, at heights on either side of each pass's start (rows 0, 4, 2 and 1
// of every 8), a frame placed off the screen's corner, and a transparent colour.
TEST(OwnDecoders, Gif) {
    TestFolder folder;
    const auto gif = [&](const std::string& name, QSize size, bool alpha, const QString& out,
                         const QStringList& options) {
        const QString file = convert(folder, size, alpha, out, options);
        // Qt's plugin misplaces the rows of an interlaced picture 3 or 4 high; ImageMagick's
        // first frame, put on a transparent screen as large as the file says.
        return Fixture{name, file, 1,
                       magickReading(file + "[0]", {"-background", "none", "-flatten"})};
    };
    std::vector<Fixture> fixtures;
    for (const int height : {1, 2, 3, 4, 5, 8, 9, 12, 13, 16, 17})
        fixtures.push_back(gif("interlaced, " + std::to_string(height) + " high", {11, height},
                               false, QStringLiteral("gif:i%1.gif").arg(height),
                               {"-interlace", "GIF"}));
    fixtures.push_back(gif("not interlaced, 37x23", {37, 23}, false, "gif:a.gif", {}));
    fixtures.push_back(gif("not interlaced, 1x9", {1, 9}, false, "gif:b.gif", {}));
    fixtures.push_back(gif("transparent colour", {37, 23}, true, "gif:t.gif",
                           {"-channel", "A", "-threshold", "50%", "+channel"}));
    fixtures.push_back(gif("frame at 7,5 of a 40x30 screen", {21, 13}, false, "gif:o.gif",
                           {"-page", "40x30+7+5"}));
    fixtures.push_back(gif("interlaced frame at 3,2 of a 30x21 screen", {21, 13}, false,
                           "gif:oi.gif", {"-interlace", "GIF", "-page", "30x21+3+2"}));
    expectLikeTheReference(fixtures);
}
#endif

namespace {

struct PngKind {
    int type;
    int depth;
    bool transparency = false; // a tRNS chunk
};

// An interlaced PNG of the kind at size, written here sample by sample in Adam7's passes,
// so that every colour type and depth is there whatever a tool would choose.
QByteArray interlacedPng(const PngKind& kind, QSize size) {
    const int samples = kind.type == 2 ? 3 : kind.type == 4 ? 2 : kind.type == 6 ? 4 : 1;
    const int most = (1 << kind.depth) - 1;
    const auto sample = [&](int x, int y, int s) { return int(noise(x, y, s) % (most + 1)); };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(size.height()), ihdr.data() + 4);
    ihdr[8] = char(kind.depth);
    ihdr[9] = char(kind.type);
    ihdr[12] = 1; // Adam7
    png += testsupport::pngChunk("IHDR", ihdr);
    if (kind.type == 3) {
        QByteArray palette;
        QByteArray alpha;
        for (int i = 0; i <= most; ++i) {
            const std::uint32_t n = noise(i, 1, 9);
            palette.append(char(n)).append(char(n >> 8)).append(char(n >> 16));
            alpha.append(char(n >> 24));
        }
        png += testsupport::pngChunk("PLTE", palette);
        if (kind.transparency)
            png += testsupport::pngChunk("tRNS", alpha);
    } else if (kind.transparency) {
        // The colour of pixel 0,0 transparent, wherever else it comes.
        QByteArray colour;
        for (int s = 0; s < samples; ++s)
            colour.append(char(sample(0, 0, s) >> 8)).append(char(sample(0, 0, s)));
        png += testsupport::pngChunk("tRNS", colour);
    }
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const auto& p : passes)
        for (int y = p[1]; y < size.height(); y += p[3]) {
            if (p[0] >= size.width())
                break;
            raw += testsupport::pngRow(y, p[0], p[2], size.width(), samples, kind.depth, sample);
        }
    png += testsupport::pngChunk("IDAT", qCompress(raw).mid(4)); // zlib's stream, past Qt's length
    png += testsupport::pngChunk("IEND", {});
    return png;
}

std::string pngName(const PngKind& kind, QSize size) {
    return "type " + std::to_string(kind.type) + ", " + std::to_string(kind.depth) + " bits" +
           (kind.transparency ? ", tRNS, " : ", ") + std::to_string(size.width()) + "x" +
           std::to_string(size.height());
}

} // namespace

// Every colour type at each depth it allows, with and without a transparent colour,
// interlaced, at sizes where passes are empty (1x1 to 3x5) and odd sizes. Qt's plugin reads
// the others.
TEST(OwnDecoders, Png) {
    TestFolder folder;
    const PngKind kinds[] = {
        {0, 1}, {0, 2}, {0, 4}, {0, 8},       {0, 16}, {0, 8, true}, {2, 8}, {2, 16}, {3, 1},
        {3, 2}, {3, 4}, {3, 8}, {3, 8, true}, {4, 8},  {4, 16},      {6, 8}, {6, 16},
    };
    std::vector<Fixture> fixtures;
    int n = 0;
    for (const auto& k : kinds)
        for (const QSize size : {QSize(37, 23), QSize(3, 5)}) {
            const QString file =
                folder.write(QStringLiteral("%1.png").arg(n++), interlacedPng(k, size));
            // libpng takes 16 bits to 8 by dropping the low byte, Qt's plugin by rounding:
            // with alpha, premultiplied, two levels apart.
            fixtures.push_back({pngName(k, size), file, k.depth == 16 && (k.type & 4) ? 2 : 1});
        }
    for (const QSize size : {QSize(1, 1), QSize(2, 2), QSize(1, 7), QSize(7, 1), QSize(9, 9),
                             QSize(8, 8), QSize(5, 4)})
        fixtures.push_back(
            {"type 6, " + std::to_string(size.width()) + "x" + std::to_string(size.height()),
             folder.write(QStringLiteral("%1.png").arg(n++), interlacedPng({6, 8}, size)), 1});
    expectLikeTheReference(fixtures);
}

#if !defined(_WIN32)
// Qt's plugin mixes up the channels of 16-bit RGB with a transparent colour; ImageMagick
// reads it.
TEST(OwnDecoders, PngOf16BitRgbWithATransparentColour) {
    TestFolder folder;
    std::vector<Fixture> fixtures;
    for (const QSize size : {QSize(37, 23), QSize(3, 5)}) {
        const QString file =
            folder.write(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()),
                         interlacedPng({2, 16, true}, size));
        fixtures.push_back({pngName({2, 16, true}, size), file, 1, magickReading(file)});
    }
    expectLikeTheReference(fixtures);
}

// Strips of one row, of an odd count and of the whole picture; tiles that the picture's
// edge cuts; each compression; grey, palette, bilevel, 16 bits, alpha; every orientation.
TEST(OwnDecoders, Tiff) {
    TestFolder folder;
    const struct {
        const char* name;
        bool alpha;
        QStringList options;
        int tolerance;
    } kinds[] = {
        {"plain strips", false, {"-compress", "None"}, 1},
        {"LZW, a row a strip", false, {"-compress", "LZW", "-define", "tiff:rows-per-strip=1"}, 1},
        {"Deflate, 7 rows a strip",
         false,
         {"-compress", "Zip", "-define", "tiff:rows-per-strip=7"},
         1},
        {"PackBits, one strip",
         false,
         {"-compress", "RLE", "-define", "tiff:rows-per-strip=23"},
         1},
        {"tiles of 16, cut by the edge", false, {"-define", "tiff:tile-geometry=16x16"}, 1},
        {"JPEG", false, {"-compress", "JPEG", "-quality", "90"}, 1},
        {"grey", false, {"-colorspace", "gray", "-compress", "LZW"}, 1},
        {"grey in tiles", false, {"-colorspace", "gray", "-define", "tiff:tile-geometry=16x16"}, 1},
        {"palette", false, {"-colors", "100", "-type", "Palette"}, 1},
        {"bilevel", false, {"-monochrome", "-compress", "Group4"}, 1},
        {"16 bits", false, {"-depth", "16"}, 1},
        {"alpha", true, {"-compress", "LZW"}, 1},
        {"alpha, associated", true, {"-define", "tiff:alpha=associated"}, 1},
        {"alpha in tiles", true, {"-define", "tiff:tile-geometry=16x16"}, 1},
    };
    std::vector<Fixture> fixtures;
    int n = 0;
    for (const auto& k : kinds)
        fixtures.push_back(
            {k.name,
             convert(folder, {37, 23}, k.alpha, QStringLiteral("tiff:%1.tif").arg(n++), k.options),
             k.tolerance});
    const char* orientations[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                  "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    for (int o = 0; o < 8; ++o)
        for (const char* kind : {"rgb", "palette"}) {
            QStringList options{"-orient", orientations[o]};
            if (kind == std::string("palette"))
                options += {"-colors", "100", "-type", "Palette"};
            fixtures.push_back(
                {std::string("orientation ") + std::to_string(o + 1) + ", " + kind,
                 convert(folder, {37, 23}, false,
                         QStringLiteral("tiff:o%1%2.tif").arg(o + 1).arg(kind), options),
                 // Qt's smooth growing is not the same mirrored: grown before
                 // the turn, as the decoder does, and after differ by 3.
                 o == 0 ? 1 : 3});
        }
    expectLikeTheReference(fixtures);
}

// Lossy, lossless, with alpha, an animation whose first frame lies off the canvas's corner,
// and an EXIF orientation, at odd sizes. libwebp scales as it decodes, by its own arithmetic.
TEST(OwnDecoders, WebP) {
    TestFolder folder;
    const auto path = [&](const char* name) { return folder.filePath(QLatin1String(name)); };
    const QString rgb = source(folder, {37, 23}, false, true);
    const QString alpha = source(folder, {37, 23}, true, true);
    runTool("cwebp", {"-quiet", "-q", "90", rgb, "-o", path("lossy.webp")});
    runTool("cwebp", {"-quiet", "-q", "90", alpha, "-o", path("lossy-alpha.webp")});
    runTool("cwebp", {"-quiet", "-lossless", alpha, "-o", path("lossless.webp")});
    runTool("cwebp",
            {"-quiet", "-lossless", source(folder, {1, 1}, true, true), "-o", path("one.webp")});
    // A first frame of 20x12 at 8,6 (WebP's offsets are even), a second that sets the
    // canvas at 40x30.
    runTool("cwebp", {"-quiet", "-lossless", source(folder, {20, 12}, true, true), "-o",
                      path("frame.webp")});
    runTool("cwebp", {"-quiet", "-lossless", source(folder, {40, 30}, true, true), "-o",
                      path("canvas.webp")});
    runTool("webpmux", {"-frame", path("frame.webp"), "+100+8+6", "-frame", path("canvas.webp"),
                        "+100+0+0", "-o", path("animated.webp")});
    std::vector<Fixture> fixtures = {
        // libwebp scales by its own arithmetic, and grows by its own interpolation: 14
        // levels from Qt's on these waves. A lossy picture's colour planes it scales before
        // they are turned to RGB, where Qt's plugin smooths them at full size: 40 levels.
        {"lossy", path("lossy.webp"), 40},
        {"lossy with alpha", path("lossy-alpha.webp"), 40},
        {"lossless with alpha", path("lossless.webp"), 14},
        {"lossless, 1x1", path("one.webp"), 14},
        // The first frame on a transparent canvas as ImageMagick puts it together; at sizes
        // where its edges fall between pixels, since it is placed by whole pixels and
        // grown alone.
        {"animated, first frame at 8,6",
         path("animated.webp"),
         14,
         magickReading(path("animated.webp") + "[0]", {"-background", "none", "-flatten"}),
         {{40, 30}, {20, 15}}},
    };
    // The EXIF block says how to turn the stored picture; the reference is Qt's reading of
    // the same file without it, turned here pixel by pixel.
    const QImage stored = qtReading(path("lossless.webp"));
    for (int o = 2; o <= 8; ++o) {
        const char exif[] = {'M', 'M', 0, 42, 0, 0, 0,       8, 0, 1, 0x01, 0x12, 0,
                             3,   0,   0, 0,  1, 0, char(o), 0, 0, 0, 0,    0,    0};
        const QString block =
            folder.write(QStringLiteral("o%1.exif").arg(o), QByteArray(exif, sizeof exif));
        const QString file = path("o.webp").replace("o.webp", QStringLiteral("o%1.webp").arg(o));
        runTool("webpmux", {"-set", "exif", block, path("lossless.webp"), "-o", file});
        const bool swaps = o >= 5;
        QImage upright(swaps ? stored.size().transposed() : stored.size(), stored.format());
        const int w = stored.width() - 1;
        const int h = stored.height() - 1;
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) {
                const QPoint to[] = {{},     {},         {w - x, y},     {w - x, h - y}, {x, h - y},
                                     {y, x}, {h - y, x}, {h - y, w - x}, {y, w - x}};
                upright.setPixel(to[o], stored.pixel(x, y));
            }
        fixtures.push_back({"lossless, orientation " + std::to_string(o), file, 14, upright});
    }
    expectLikeTheReference(fixtures);
}
#endif

namespace {

// A binary PNM of kind '4', '5' or '6' with samples up to most, two bytes each above 255.
QByteArray pnm(char kind, QSize size, int most) {
    QByteArray out = QByteArray("P") + kind + "\n# made by the test\n" +
                     QByteArray::number(size.width()) + " " + QByteArray::number(size.height()) +
                     "\n";
    if (kind != '4')
        out += QByteArray::number(most) + "\n";
    const int samples = kind == '6' ? 3 : 1;
    for (int y = 0; y < size.height(); ++y) {
        if (kind == '4') {
            QByteArray row((size.width() + 7) / 8, '\0');
            for (int x = 0; x < size.width(); ++x)
                if (noise(x, y) & 1)
                    row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
            out += row;
            continue;
        }
        for (int x = 0; x < size.width(); ++x)
            for (int s = 0; s < samples; ++s) {
                const int v = int(noise(x, y, s) % std::uint32_t(most + 1));
                if (most > 255)
                    out.append(char(v >> 8));
                out.append(char(v));
            }
    }
    return out;
}

} // namespace

// Bitmaps at widths that leave each amount of padding; grey and colour at every kind of
// largest sample: 1, a few levels, 255, and the two-byte ones up to 65535.
TEST(OwnDecoders, Pnm) {
    TestFolder folder;
    std::vector<Fixture> fixtures;
    int n = 0;
    const auto add = [&](char kind, QSize size, int most) {
        const QString file = folder.write(QStringLiteral("%1.pnm").arg(n++), pnm(kind, size, most));
        // Levels taken to 8 bits rounded or not: one apart.
        fixtures.push_back({std::string("P") + kind + ", " + std::to_string(size.width()) + "x" +
                                std::to_string(size.height()) + ", largest " + std::to_string(most),
                            file, 1});
    };
    for (const int width : {1, 7, 8, 9, 37})
        add('4', {width, 5}, 1);
    for (const int most : {1, 2, 15, 100, 254, 255, 256, 1000, 65535}) {
        add('5', {37, 23}, most);
        add('6', {37, 23}, most);
    }
    add('6', {1, 1}, 255);
    add('5', {3, 2}, 65535);
    expectLikeTheReference(fixtures);
}

// The Windows build links its plugins in: each format the Linux build reads must be there.
TEST(OwnDecoders, EveryFormatOfTheLinuxBuildIsRead) {
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const char* format : {"bmp", "gif", "ico", "jpeg", "png", "svg", "tiff", "webp", "tga",
                               "wbmp", "icns", "pbm", "pgm", "ppm", "xbm", "xpm"})
        EXPECT_TRUE(supported.contains(format)) << format;
}
