// SPDX-License-Identifier: GPL-3.0-or-later
// The variants of PNG and GIF whose pixels a decoder may get wrong, written here byte by
// byte: every PNG colour type at every depth it allows, with and without a transparent
// colour, interlaced or not; GIFs of every LZW code size, with a full code table, with no
// colour table, and with data that ends early. Each is read by the loader, whichever decoder
// takes it, and compared at its own size, by the worst pixel, with the pixels as written;
// on Linux ImageMagick's reading of the same file is compared with them too. Alpha is
// compared composited over the form's green, as the picture is seen.

#include "costlypictures.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using testsupport::TestFolder;

using testsupport::Worst;
using testsupport::worstPixel;

using testsupport::noise;

namespace {

const QRgb formGreen = qRgb(128, 255, 128);

// A straight RGBA pixel over the form's background, each channel rounded.
QRgb overGreen(QRgb p) {
    const int a = qAlpha(p);
    const auto mix = [a](int c, int g) { return (c * a + g * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(p), qRed(formGreen)), mix(qGreen(p), qGreen(formGreen)),
                mix(qBlue(p), qBlue(formGreen)));
}

QImage composited(const QImage& image) {
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x)
            straight.setPixel(x, y, overGreen(straight.pixel(x, y)));
    return straight;
}

// Both over the form's green, where they are opaque.
Worst worstOverGreen(const QImage& a, const QImage& b) {
    return worstPixel(composited(a), composited(b));
}

// The picture as the program shows it at its own size.
QImage loaded(const QString& file) {
    const auto picture = picture::readPictureHeader(file);
    if (!picture)
        return {};
    return picture::decodePicture(*picture, picture->ownSize);
}

void expectLike(const QImage& image, const QImage& expected, int tolerance) {
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), expected.size());
    const Worst worst = worstOverGreen(image, expected);
    EXPECT_LE(worst.difference, tolerance) << "pixel " << worst.at.x() << "," << worst.at.y()
                                           << " of " << image.width() << "x" << image.height();
}

#if !defined(_WIN32)
// ImageMagick's reading as straight 8-bit RGBA, by no decoder of Qt's or of the program's.
QImage magickReading(const QString& file, QSize size) {
    const QString raw = file + QStringLiteral(".rgba");
    testsupport::runTool(QStringLiteral("convert"), {file + "[0]", "-depth", "8", "rgba:" + raw});
    const QByteArray bytes = testsupport::readAll(raw);
    if (bytes.size() != 4 * qsizetype(size.width()) * size.height())
        throw std::runtime_error("ImageMagick gave " + std::to_string(bytes.size()) +
                                 " bytes for " + file.toStdString());
    QImage image(size, QImage::Format_ARGB32);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x, p += 4)
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
    return image;
}
#endif

// --- PNG

struct PngKind {
    int type;
    int depth;
    bool transparency;
    bool interlaced;
};

std::string pngName(const PngKind& k) {
    const char* types[] = {"grey", "?", "RGB", "palette", "grey+alpha", "?", "RGBA"};
    return std::string(types[k.type]) + ", " + std::to_string(k.depth) + " bits" +
           (k.transparency ? ", tRNS" : "") + (k.interlaced ? ", interlaced" : "");
}

struct Png {
    QByteArray bytes;
    QImage pixels; // as written, straight alpha, 8 bits a channel
};

// A PNG of kind at size, each sample's level known. With tRNS, a grey or RGB picture has a
// key colour at a quarter of its pixels, and at 16 bits another quarter that differs from the
// key in the low byte alone and stays opaque; a palette's tRNS is shorter than the palette,
// so that its last entries are opaque.
Png png(const PngKind& kind, QSize size) {
    const int samples = kind.type == 2 ? 3 : kind.type == 4 ? 2 : kind.type == 6 ? 4 : 1;
    const int most = (1 << kind.depth) - 1;
    const bool keyed = kind.transparency && kind.type != 3;
    std::vector<int> key(static_cast<size_t>(samples));
    for (int s = 0; s < samples; ++s)
        key[size_t(s)] = int(noise(0, 0, s) % std::uint32_t(most + 1));
    const auto sample = [&](int x, int y, int s) {
        const std::uint32_t pick = noise(x, y, 11) % 4;
        if (keyed && pick == 0)
            return key[size_t(s)];
        if (keyed && kind.depth == 16 && pick == 1)
            return key[size_t(s)] ^ 1;
        // The extremes in the first two columns, what lies between elsewhere.
        if (x == 0)
            return y % 2 ? most : 0;
        return int(noise(x, y, s) % std::uint32_t(most + 1));
    };
    const auto level = [most](int v) { return (v * 255 + most / 2) / most; };
    Png out;
    out.pixels = QImage(size, QImage::Format_ARGB32);
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(size.height()), ihdr.data() + 4);
    ihdr[8] = char(kind.depth);
    ihdr[9] = char(kind.type);
    ihdr[12] = kind.interlaced ? 1 : 0;
    file += testsupport::pngChunk("IHDR", ihdr);
    std::vector<QRgb> palette;
    if (kind.type == 3) {
        QByteArray plte;
        QByteArray alpha;
        for (int i = 0; i <= most; ++i) {
            const std::uint32_t n = noise(i, 1, 9);
            const int a = i == 0 ? 0 : i == 1 ? 255 : int(n >> 24);
            plte.append(char(n)).append(char(n >> 8)).append(char(n >> 16));
            if (i <= most / 2)
                alpha.append(char(a));
            palette.push_back(qRgba(int(n & 0xff), int(n >> 8 & 0xff), int(n >> 16 & 0xff),
                                    kind.transparency && i <= most / 2 ? a : 255));
        }
        file += testsupport::pngChunk("PLTE", plte);
        if (kind.transparency)
            file += testsupport::pngChunk("tRNS", alpha);
    } else if (keyed) {
        QByteArray colour;
        for (const int v : key)
            colour.append(char(v >> 8)).append(char(v));
        file += testsupport::pngChunk("tRNS", colour);
    }
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            std::vector<int> v(static_cast<size_t>(samples));
            for (int s = 0; s < samples; ++s)
                v[size_t(s)] = sample(x, y, s);
            QRgb p = 0;
            if (kind.type == 3)
                p = palette[size_t(v[0])];
            else if (kind.type == 0 || kind.type == 4)
                p = qRgba(level(v[0]), level(v[0]), level(v[0]),
                          kind.type == 4 ? level(v[1]) : 255);
            else
                p = qRgba(level(v[0]), level(v[1]), level(v[2]),
                          kind.type == 6 ? level(v[3]) : 255);
            if (keyed && v == key)
                p = qRgba(qRed(p), qGreen(p), qBlue(p), 0);
            out.pixels.setPixel(x, y, p);
        }
    // Each pass: its first column and row, then its steps across and down.
    const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int whole[1][4] = {{0, 0, 1, 1}};
    QByteArray raw;
    for (const auto& p : kind.interlaced
                             ? std::vector<const int*>(std::begin(adam7), std::end(adam7))
                             : std::vector<const int*>{whole[0]}) {
        if (p[0] >= size.width())
            continue;
        for (int y = p[1]; y < size.height(); y += p[3]) {
            raw += testsupport::pngRow(y, p[0], p[2], size.width(), samples, kind.depth, sample);
        }
    }
    file += testsupport::pngChunk("IDAT", qCompress(raw).mid(4)); // zlib's stream, past Qt's length
    file += testsupport::pngChunk("IEND", {});
    out.bytes = file;
    return out;
}

} // namespace

// Every colour type at each depth it allows, with a transparent colour and without, as
// stored rows and interlaced, at an odd size whose rows end inside a byte at the low depths.
TEST(PictureVariants, PngOfEveryColourTypeAndDepth) {
    TestFolder folder;
    const std::map<int, std::vector<int>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    const QSize size(13, 7);
    int n = 0;
    for (const auto& [type, allowed] : depths)
        for (const int depth : allowed)
            for (const bool transparency : {false, true}) {
                // tRNS is not allowed where there is an alpha channel.
                if (transparency && (type & 4))
                    continue;
                for (const bool interlaced : {false, true}) {
                    const PngKind kind{type, depth, transparency, interlaced};
                    SCOPED_TRACE(pngName(kind));
                    const Png made = png(kind, size);
                    const QString file =
                        folder.write(QStringLiteral("%1.png").arg(n++), made.bytes);
                    // 16 bits taken to 8 by one rounding or another, a level apart; alpha a
                    // level apart again, kept premultiplied.
                    const int tolerance = (depth == 16) + (transparency || (type & 4));
#if !defined(_WIN32)
                    // That the test writes what it means: ImageMagick reads the same.
                    {
                        SCOPED_TRACE("ImageMagick");
                        expectLike(magickReading(file, size), made.pixels, tolerance);
                    }
#endif
                    expectLike(loaded(file), made.pixels, tolerance);
                }
            }
}

namespace {

// --- GIF

struct Lzw {
    QByteArray data;
    bool filled = false; // whether the code table reached its 4096 codes
};

// indices as GIF's LZW codes of minimumSize, from a clear code to the end code. A full table
// is cleared, or else kept as it is to the end, which decoders must take too.
Lzw lzw(const std::vector<int>& indices, int minimumSize, bool clearWhenFull = true) {
    const int clear = 1 << minimumSize;
    const int end = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next = end + 1;
    int width = minimumSize + 1;
    Lzw out;
    std::uint32_t bits = 0;
    int held = 0;
    const auto put = [&](int code) {
        bits |= std::uint32_t(code) << held;
        held += width;
        for (; held >= 8; held -= 8, bits >>= 8)
            out.data.append(char(bits & 0xff));
    };
    put(clear);
    int prefix = indices.front();
    for (size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        if (const auto found = table.find({prefix, k}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, k}] = next++;
            // The decoder adds each code a code later, and widens when its table reaches
            // the width's last code.
            if (next > 1 << width && width < 12)
                ++width;
        }
        if (next == 4096) {
            out.filled = true;
            if (clearWhenFull) {
                put(clear);
                table.clear();
                next = end + 1;
                width = minimumSize + 1;
            }
        }
        prefix = k;
    }
    put(prefix);
    put(end);
    if (held > 0)
        out.data.append(char(bits & 0xff));
    return out;
}

void little16(QByteArray& out, int v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); }

struct GifFrame {
    QSize size;
    int codeSize;
    QByteArray data;           // the LZW codes
    std::vector<QRgb> colours; // the global table; none when empty
    int transparent = -1;
    bool interlaced = false;
};

QByteArray gif(const GifFrame& f) {
    QByteArray out("GIF89a");
    little16(out, f.size.width());
    little16(out, f.size.height());
    int sizeField = 7; // told without a table too, as encoders do
    if (!f.colours.empty())
        for (sizeField = 0; 2 << sizeField < int(f.colours.size()); ++sizeField) {
        }
    out.append(char((f.colours.empty() ? 0 : 0x80) | sizeField)).append('\0').append('\0');
    for (int i = 0; !f.colours.empty() && i < 2 << sizeField; ++i) {
        const QRgb c = i < int(f.colours.size()) ? f.colours[size_t(i)] : 0;
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (f.transparent >= 0)
        out.append("\x21\xf9\x04\x01\0\0", 6).append(char(f.transparent)).append('\0');
    out.append(',');
    for (const int v : {0, 0, f.size.width(), f.size.height()})
        little16(out, v);
    out.append(char(f.interlaced ? 0x40 : 0)).append(char(f.codeSize));
    for (qsizetype at = 0; at < f.data.size(); at += 255) {
        const QByteArray piece = f.data.mid(at, 255);
        out.append(char(piece.size())).append(piece);
    }
    return out.append('\0').append(';');
}

std::vector<QRgb> gifColours(int count) {
    std::vector<QRgb> colours;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t n = noise(i, 2, 5);
        colours.push_back(qRgb(int(n & 0xff), int(n >> 8 & 0xff), int(n >> 16 & 0xff)));
    }
    return colours;
}

std::vector<int> randomIndices(QSize size, int colours, int salt) {
    std::vector<int> indices;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            indices.push_back(int(noise(x, y, salt) % std::uint32_t(colours)));
    return indices;
}

// The first count indices in colours, row by row; the rest black, or transparent when the
// picture has a transparent colour.
QImage gifPixels(QSize size, const std::vector<int>& indices, const std::vector<QRgb>& colours,
                 size_t count, int transparent = -1) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(transparent >= 0 ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    for (size_t i = 0; i < count && i < indices.size(); ++i) {
        const int index = indices[i];
        const QRgb c = index == transparent          ? qRgba(0, 0, 0, 0)
                       : index < int(colours.size()) ? colours[size_t(index)]
                                                     : qRgb(0, 0, 0);
        image.setPixel(int(i) % size.width(), int(i) / size.width(), c);
    }
    return image;
}

QImage qtReading(const QString& file) {
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("Qt cannot read " + file.toStdString());
    return image;
}

} // namespace

// Every code size a decoder may meet, 2 to 8 for as many colours and 9 to 11 over 256, and
// tables that fill up at 12 bits, cleared then or kept to the end.
TEST(PictureVariants, GifOfEveryCodeSizeAndAFullTable) {
    TestFolder folder;
    const struct {
        int codeSize;
        QSize size;
        bool clearWhenFull = true;
    } kinds[] = {
        {2, {13, 7}},  {3, {13, 7}},         {4, {13, 7}},    {5, {13, 7}},
        {6, {13, 7}},  {7, {13, 7}},         {8, {13, 7}},    {9, {13, 7}},
        {10, {13, 7}}, {11, {13, 7}},        {2, {173, 131}}, {2, {173, 131}, false},
        {8, {97, 61}}, {8, {97, 61}, false}, {11, {97, 61}},  {11, {97, 61}, false},
    };
    int n = 0;
    for (const auto& k : kinds) {
        const int count = 1 << std::min(k.codeSize, 8);
        SCOPED_TRACE("code size " + std::to_string(k.codeSize) + ", " +
                     std::to_string(k.size.width()) + "x" + std::to_string(k.size.height()) +
                     (k.clearWhenFull ? "" : ", a full table kept"));
        const std::vector<int> indices = randomIndices(k.size, count, n);
        const std::vector<QRgb> colours = gifColours(count);
        const Lzw codes = lzw(indices, k.codeSize, k.clearWhenFull);
        // The large ones are there to fill the table.
        EXPECT_EQ(codes.filled, k.size.width() > 13);
        const QString file = folder.write(QStringLiteral("%1.gif").arg(n++),
                                          gif({k.size, k.codeSize, codes.data, colours}));
        const QImage expected = gifPixels(k.size, indices, colours, indices.size());
#if !defined(_WIN32)
        {
            SCOPED_TRACE("ImageMagick");
            expectLike(magickReading(file, k.size), expected, 0);
        }
#endif
        expectLike(loaded(file), expected, 0);
    }
}

// Without a colour table, global or local, every index is black, as ImageMagick shows it.
TEST(PictureVariants, GifWithoutAColourTable) {
    TestFolder folder;
    const QSize size(13, 7);
    const std::vector<int> indices = randomIndices(size, 256, 3);
    const QString file = folder.write("none.gif", gif({size, 8, lzw(indices, 8).data, {}}));
    const QImage black = gifPixels(size, indices, {}, indices.size());
#if !defined(_WIN32)
    {
        SCOPED_TRACE("ImageMagick");
        expectLike(magickReading(file, size), black, 0);
    }
#endif
    expectLike(loaded(file), black, 0);
}

// Data that ends before the last pixel, by its end code or by its blocks, in a file that is
// whole: what came is shown, the rest black, or transparent with a transparent colour, as
// Qt's plugin shows it (ImageMagick refuses such a file).
TEST(PictureVariants, GifWhoseDataEndsEarly) {
    TestFolder folder;
    const QSize size(13, 7);
    const std::vector<QRgb> colours = gifColours(4);
    const std::vector<int> indices = randomIndices(size, 4, 8);
    // Cut after 40 pixels, inside the fourth row, then the end code.
    const std::vector<int> first(indices.begin(), indices.begin() + 40);
    const QByteArray whole = lzw(indices, 2).data;
    const QByteArray cutShort = lzw(first, 2).data;
    const QByteArray blocksEnd = whole.left(whole.size() / 2);
    // Taller, for cuts inside the second pass and inside the last, where Qt's plugin shows
    // the rows that came repeated below them.
    const QSize tall(13, 21);
    const QByteArray tallData = lzw(randomIndices(tall, 4, 9), 2).data;
    const struct {
        const char* name;
        GifFrame frame;
        QImage expected; // the pixels as written, where they are known here
    } kinds[] = {
        {"an early end code", {size, 2, cutShort, colours}, gifPixels(size, first, colours, 40)},
        {"an early end code, a transparent colour",
         {size, 2, cutShort, colours, 1},
         gifPixels(size, first, colours, 40, 1)},
        {"the blocks end", {size, 2, blocksEnd, colours}, {}},
        {"the blocks end, interlaced", {size, 2, blocksEnd, colours, -1, true}, {}},
        {"the blocks end in the second pass",
         {tall, 2, tallData.left(tallData.size() / 6), colours, -1, true},
         {}},
        {"the blocks end in the last pass",
         {tall, 2, tallData.left(tallData.size() * 5 / 6), colours, -1, true},
         {}},
        {"the blocks end, interlaced, a transparent colour",
         {tall, 2, tallData.left(tallData.size() / 6), colours, 1, true},
         {}},
    };
    int n = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString file = folder.write(QStringLiteral("%1.gif").arg(n++), gif(k.frame));
        const QImage qt = qtReading(file);
        if (!k.expected.isNull()) {
            SCOPED_TRACE("Qt");
            expectLike(qt, k.expected, 0);
        }
        expectLike(loaded(file), qt, 0);
    }
}
