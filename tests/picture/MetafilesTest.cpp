// SPDX-License-Identifier: GPL-3.0-or-later
// Windows metafiles (WMF, EMF) and cursors through the loader. The metafiles are written here
// record by record and compared with LibreOffice's drawing of the same file by the worst pixel
// inside the shapes: the two rasterise edges differently (LibreOffice draws a rectangle's right
// and bottom sides a pixel further, and smooths otherwise), so pixels within two of an edge of
// ours are left out of the comparison.

#include "metafilebytes.h"
#include "picture/picture.h"
#include "platform/windows1251.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using testsupport::TestFolder;

namespace {

using metafilebytes::colourRef;
using metafilebytes::Out;

// A DIB: a BITMAPINFOHEADER and the rows bottom-up, of 24 bits a pixel or of 8 with the
// image's own colours.
QByteArray dib(const QImage& image, int bits) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QList<QRgb> colours;
    if (bits == 8)
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                if (!colours.contains(rgb.pixel(x, y)))
                    colours.append(rgb.pixel(x, y));
    Out out;
    out.u32(40).i32s({rgb.width(), rgb.height()}).u16(1).u16(bits).u32(0).u32(0).i32s({0, 0});
    out.u32(std::uint32_t(colours.size())).u32(0);
    for (const QRgb c : colours)
        out.u32(c & 0xffffff);
    const int stride = (rgb.width() * bits + 31) / 32 * 4;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (bits == 8)
                row.append(char(colours.indexOf(c)));
            else
                row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        row.resize(stride, '\0');
        out.raw(row);
    }
    return out.bytes;
}

// Blocks of colour, each several pixels of the picture once stretched, so that their inside
// is the same whatever the interpolation.
QImage blocks() {
    QImage image(5, 3, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(20, 40, 210),
                            qRgb(240, 200, 20), qRgb(120, 20, 140)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, colours[(x + 2 * y) % 5]);
    return image;
}

// --- WMF: a record is its length in words, its function, then its parameters as words.

class Wmf {
public:
    void record(int function, std::initializer_list<int> words) {
        Out params;
        params.i16s(words);
        record(function, params.bytes);
    }
    void record(int function, QByteArray params) {
        if (params.size() % 2)
            params.append('\0');
        Out r;
        r.u32(std::uint32_t(3 + params.size() / 2)).u16(function).raw(params);
        m_most = std::max<qsizetype>(m_most, r.bytes.size() / 2);
        m_records.append(r.bytes);
    }
    // The file, with a placeable header of box in units an inch when asked.
    QByteArray file(std::optional<QRect> box = std::nullopt, int unitsPerInch = 96,
                    int objects = 16) const {
        QByteArray records = m_records;
        records.append(QByteArray("\x03\0\0\0\0\0", 6)); // EOF
        Out out;
        if (box) {
            Out placeable;
            placeable.u32(0x9AC6CDD7).u16(0);
            placeable.i16s(
                {box->left(), box->top(), box->left() + box->width(), box->top() + box->height()});
            placeable.u16(unitsPerInch).u32(0);
            int sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= quint8(placeable.bytes[i]) | quint8(placeable.bytes[i + 1]) << 8;
            placeable.u16(sum);
            out.raw(placeable.bytes);
        }
        // Type, header words, version, the file's words, objects, the longest record, 0.
        out.u16(1).u16(9).u16(0x300).u32(std::uint32_t(9 + records.size() / 2)).u16(objects);
        out.u32(std::uint32_t(m_most)).u16(0);
        return out.raw(records).bytes;
    }
    // The common records, each with its parameters as the format orders them.
    void windowOrg(int x, int y) { record(0x020B, {y, x}); }
    void windowExt(int x, int y) { record(0x020C, {y, x}); }
    void brush(QColor c, int style = 0) {
        Out p;
        p.u16(style).u32(colourRef(c)).u16(0);
        record(0x02FC, p.bytes); // CREATEBRUSHINDIRECT
    }
    void pen(QColor c, int width, int style = 0) {
        Out p;
        p.u16(style).i16s({width, 0}).u32(colourRef(c));
        record(0x02FA, p.bytes); // CREATEPENINDIRECT
    }
    void select(int slot) { record(0x012D, {slot}); }
    void remove(int slot) { record(0x01F0, {slot}); }
    void rectangle(int l, int t, int r, int b) { record(0x041B, {b, r, t, l}); }
    void points(int function, const std::vector<QPoint>& points) {
        Out p;
        p.u16(int(points.size()));
        for (const QPoint& q : points)
            p.i16s({q.x(), q.y()});
        record(function, p.bytes);
    }
    void font(int height, int charset, const QByteArray& face, int weight = 400) {
        Out p;
        p.i16s({height, 0, 0, 0, weight});
        p.u16(0).u16(charset << 8).u32(0); // italic, underline, strike-out, charset, ...
        QByteArray name = face;
        name.resize(32, '\0');
        record(0x02FB, p.raw(name).bytes); // CREATEFONTINDIRECT
    }

private:
    QByteArray m_records;
    qsizetype m_most = 3;
};

// --- EMF: a record is its type, its length in bytes, then its parameters.

class Emf {
public:
    void record(std::uint32_t type, QByteArray params = {}) {
        while (params.size() % 4)
            params.append('\0');
        Out r;
        r.u32(type).u32(std::uint32_t(8 + params.size())).raw(params);
        m_records.append(r.bytes);
        ++m_count;
    }
    void ints(std::uint32_t type, std::initializer_list<int> values) {
        Out p;
        record(type, p.i32s(values).bytes);
    }
    // The file for a frame in hundredths of a millimetre, on a reference device of 96 dots an
    // inch (960 pixels to 254 mm).
    QByteArray file(QRect frame, int handles = 16) const {
        QByteArray records = m_records;
        Out eof;
        eof.u32(14).u32(20).u32(0).u32(16).u32(20);
        records.append(eof.bytes);
        Out h;
        h.u32(1).u32(88);
        h.i32s({0, 0, 0, 0}); // bounds, unused
        h.i32s({frame.left(), frame.top(), frame.left() + frame.width(),
                frame.top() + frame.height()});
        h.u32(0x464D4520).u32(0x10000).u32(std::uint32_t(88 + records.size()));
        h.u32(std::uint32_t(m_count + 2)).u16(handles).u16(0);
        h.u32(0).u32(0).u32(0);       // no description, no palette
        h.i32s({960, 960, 254, 254}); // the device in pixels and millimetres
        return h.raw(records).bytes;
    }
    void brush(int slot, QColor c, int style = 0) {
        ints(39, {slot, style, int(colourRef(c)), 0}); // CREATEBRUSHINDIRECT
    }
    void pen(int slot, QColor c, int width, int style = 0) {
        ints(38, {slot, style, width, 0, int(colourRef(c))}); // CREATEPEN
    }
    void select(std::uint32_t slot) { ints(37, {int(slot)}); }
    // A record of the bounds, the number of points and the points, in 16 or 32 bits.
    void points(std::uint32_t type, const std::vector<QPoint>& points, bool small) {
        Out p;
        p.i32s({0, 0, 0, 0}).u32(std::uint32_t(points.size()));
        for (const QPoint& q : points)
            small ? p.i16s({q.x(), q.y()}) : p.i32s({q.x(), q.y()});
        record(type, p.bytes);
    }

private:
    QByteArray m_records;
    int m_count = 0;
};

// A picture through the loader at size (its own when none).
QImage loaded(const QString& path, std::optional<QSize> size = std::nullopt, QSize* own = nullptr) {
    QString reason;
    const auto header = picture::readPictureHeader(path, &reason);
    if (!header) {
        ADD_FAILURE() << path.toStdString() << ": " << reason.toStdString();
        return {};
    }
    if (own)
        *own = header->ownSize;
    return picture::decodePicture(*header, size.value_or(header->ownSize));
}

QImage onWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, image);
    return out;
}

int difference(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q))});
}

struct Worst {
    int difference = 255;
    QPoint at;
    qint64 compared = 0;
};

// The ink of a picture on white: the box of its pixels that are not white.
QRect ink(const QImage& image) {
    const QImage a = onWhite(image);
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (difference(a.pixel(x, y), qRgb(255, 255, 255)) > 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A frame in hundredths of a millimetre for a picture of size at 96 dots an inch.
QRect frameFor(QSize size) {
    return QRect(0, 0, int(std::lround(size.width() * 2540.0 / 96)),
                 int(std::lround(size.height() * 2540.0 / 96)));
}

// The header and colours of a DIB that dib() wrote, and its pixels.
std::pair<QByteArray, QByteArray> split(const QByteArray& packed) {
    const int colours = quint8(packed[32]) | quint8(packed[33]) << 8;
    const int info = 40 + 4 * colours;
    return {packed.left(info), packed.mid(info)};
}

QImage tenfold(const QImage& image) { return image.scaled(image.size() * 10); }

// The colour at a point of a picture, and what it should be: a colour, or nothing drawn.
struct Spot {
    QPoint at;
    std::optional<QColor> colour;
};

struct Points {
    std::string name;
    QByteArray bytes;
    QSize shown;
    std::vector<Spot> spots;
};

// A star of five points in a square of 100, its middle at (50, 55).
void star(Wmf& w) {
    w.points(0x0324, {{50, 5}, {80, 95}, {5, 35}, {95, 35}, {20, 95}}); // POLYGON
}

Wmf windowed(int width, int height) {
    Wmf w;
    w.windowOrg(0, 0);
    w.windowExt(width, height);
    w.pen(Qt::black, 0, 5); // slot 0: PS_NULL
    w.select(0);
    return w;
}

// What GDI draws and LibreOffice does not, or not alike, at points whose colour follows from
// the records alone.
TEST(Metafiles, ColoursAtKnownPoints) {
    const QColor blue(30, 60, 200), green(40, 180, 60);
    std::vector<Points> cases;
    for (const int mode : {1, 2}) {
        Wmf w = windowed(100, 100);
        w.brush(blue); // slot 1
        w.select(1);
        w.record(0x0106, {mode}); // SETPOLYFILLMODE: ALTERNATE, WINDING
        star(w);
        cases.push_back({mode == 1 ? "alternate" : "winding",
                         w.file(),
                         {100, 100},
                         {{{50, 15}, blue},
                          {{50, 55}, mode == 2 ? std::optional<QColor>(blue) : std::nullopt}}});
    }
    {
        Wmf w = windowed(100, 100);
        w.brush(green, 2); // BS_HATCHED, drawn solid
        w.select(1);
        w.rectangle(20, 20, 80, 80);
        cases.push_back({"hatched", w.file(), {100, 100}, {{{50, 50}, green}, {{10, 10}, {}}}});
    }
    for (const int mode : {7, 8}) {
        // Shown twice as wide as the window: MM_ISOTROPIC keeps it square, from the left.
        Wmf w;
        w.record(0x0103, {mode}); // SETMAPMODE
        w.windowOrg(0, 0);
        w.windowExt(100, 50);
        w.brush(blue);
        w.select(0);
        w.rectangle(90, 0, 100, 50);
        cases.push_back({mode == 7 ? "isotropic" : "anisotropic",
                         w.file(),
                         {200, 50},
                         {{{95, 25}, mode == 7 ? std::optional<QColor>(blue) : std::nullopt},
                          {{190, 25}, mode == 8 ? std::optional<QColor>(blue) : std::nullopt}}});
    }
    {
        // Shown at odd sides, not its own: the window scales onto them.
        Wmf w = windowed(100, 100);
        w.brush(blue);
        w.select(1);
        w.rectangle(25, 25, 75, 75);
        cases.push_back({"scaled",
                         w.file(),
                         {301, 77},
                         {{{150, 38}, blue}, {{78, 21}, blue}, {{73, 17}, {}}, {{228, 59}, {}}}});
    }
    {
        // STRETCHDIB counts the source's rows from the bottom of a bottom-up bitmap: rows 0
        // to 9 from the bottom are the image's last ten.
        Wmf w = windowed(100, 100);
        Out stretch;
        stretch.u32(0x00CC0020).u16(0).i16s({10, 50, 0, 0, 100, 100, 0, 0});
        w.record(0x0F43, stretch.raw(dib(tenfold(blocks()), 24)).bytes);
        const QImage source = blocks();
        cases.push_back(
            {"stretchdib-bottom-rows",
             w.file(),
             {100, 100},
             {{{10, 50}, source.pixelColor(0, 2)}, {{90, 50}, source.pixelColor(4, 2)}}});
    }
    {
        // GDI's ROUNDRECT takes the corner's ellipse, 48 across: radii of 24.
        Emf e;
        e.brush(1, green);
        e.select(1);
        e.select(0x80000008); // NULL_PEN
        e.ints(44, {0, 0, 96, 96, 48, 48});
        cases.push_back({"roundrect-corner",
                         e.file(frameFor({96, 96})),
                         {96, 96},
                         {{{12, 12}, green}, {{5, 5}, {}}, {{48, 48}, green}}});
    }
    {
        // An EMF+ comment, and in it what would be a blue RECTANGLE if it were taken for
        // records: skipped, as the plain records after it draw the same picture.
        Emf e;
        Emf inner;
        inner.brush(1, blue);
        inner.select(1);
        inner.ints(43, {0, 0, 96, 96});
        const QByteArray hidden = inner.file(frameFor({96, 96})).mid(88);
        Out comment;
        comment.u32(std::uint32_t(4 + hidden.size())).raw("EMF+").raw(hidden);
        e.record(70, comment.bytes); // GDICOMMENT
        e.brush(1, green);
        e.select(1);
        e.ints(43, {20, 20, 76, 76});
        cases.push_back({"emf-plus-skipped",
                         e.file(frameFor({96, 96})),
                         {96, 96},
                         {{{48, 48}, green}, {{5, 5}, {}}}});
    }
    {
        // A PIE from three o'clock to twelve, anticlockwise: the upper right quarter.
        Emf e;
        e.brush(1, blue);
        e.select(1);
        e.select(0x80000008);
        e.ints(47, {0, 0, 96, 96, 96, 48, 48, 0});
        cases.push_back({"pie-anticlockwise",
                         e.file(frameFor({96, 96})),
                         {96, 96},
                         {{{70, 25}, blue}, {{25, 25}, {}}, {{70, 70}, {}}}});
    }
    const TestFolder folder;
    for (const Points& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = loaded(folder.write(QString::fromStdString(c.name), c.bytes), c.shown);
        ASSERT_EQ(image.size(), c.shown);
        for (const Spot& spot : c.spots) {
            const QColor seen = image.pixelColor(spot.at);
            if (!spot.colour)
                EXPECT_EQ(seen.alpha(), 0) << spot.at.x() << "," << spot.at.y();
            else
                EXPECT_TRUE(seen.alpha() == 255 && testsupport::near(seen, *spot.colour))
                    << spot.at.x() << "," << spot.at.y() << ": " << testsupport::describe(seen);
        }
    }
}

// Records drawn before the file sets anything take GDI's defaults: a black pen of one pixel,
// a white brush, ALTERNATE filling, the default font (of the default character set) in black
// on an opaque white, aligned at its top left. The file that sets them all first is alike.
TEST(Metafiles, WhatIsDrawnBeforeAnythingIsSetTakesGdisDefaults) {
    const auto drawn = [](bool setFirst) {
        Wmf w;
        w.windowOrg(0, 0);
        w.windowExt(200, 100);
        if (setFirst) {
            w.record(0x0106, {1}); // SETPOLYFILLMODE: ALTERNATE
            w.record(0x0102, {2}); // SETBKMODE: OPAQUE
            w.record(0x012E, {0}); // SETTEXTALIGN: TA_TOP | TA_LEFT
            w.record(0x0209, Out().u32(colourRef(Qt::black)).bytes); // SETTEXTCOLOR
            w.record(0x0201, Out().u32(colourRef(Qt::white)).bytes); // SETBKCOLOR
            w.pen(Qt::black, 0);
            w.brush(Qt::white);
            w.font(0, 1, QByteArray()); // DEFAULT_CHARSET, FW_NORMAL
            for (const int slot : {0, 1, 2})
                w.select(slot);
        }
        star(w);
        w.rectangle(110, 10, 190, 40);
        // TEXTOUT: «Шар» in Windows-1251, padded to a word, at y 50, x 110.
        w.record(0x0521, Out().u16(3).raw(QByteArray("\xD8\xE0\xF0", 4)).i16s({50, 110}).bytes);
        return w.file();
    };
    const TestFolder folder;
    const QImage defaults = loaded(folder.write(QStringLiteral("defaults.wmf"), drawn(false)));
    const QImage set = loaded(folder.write(QStringLiteral("set.wmf"), drawn(true)));
    ASSERT_EQ(defaults.size(), QSize(200, 100));
    EXPECT_TRUE(defaults == set);
    // The star's middle is left, the rectangle filled white inside a black edge (of one
    // pixel, half on the rectangle's left side).
    EXPECT_EQ(defaults.pixelColor(50, 55).alpha(), 0);
    EXPECT_EQ(defaults.pixelColor(150, 25), QColor(Qt::white));
    const QColor edge = defaults.pixelColor(110, 25);
    EXPECT_TRUE(edge.red() == edge.green() && edge.green() == edge.blue() && edge.red() < 160)
        << testsupport::describe(edge);
    EXPECT_FALSE(ink(defaults.copy(100, 45, 100, 55)).isEmpty()) << "no text";

    // An EMF is in MM_TEXT, GDI's default mode, until it sets another: window and viewport
    // extents change nothing.
    const auto emf = [&folder](bool extents) {
        Emf e;
        if (extents) {
            e.ints(9, {10, 10});   // SETWINDOWEXTEX
            e.ints(11, {100, 50}); // SETVIEWPORTEXTEX
        }
        e.ints(43, {10, 10, 40, 30}); // RECTANGLE
        return loaded(
            folder.write(QStringLiteral("extents%1.emf").arg(extents), e.file(frameFor({96, 64}))));
    };
    const QImage plain = emf(false);
    // Drawn at its place, within a pixel of its sides.
    EXPECT_TRUE(QRect(8, 8, 34, 24).contains(ink(plain))) << ink(plain).width();
    EXPECT_TRUE(ink(plain).contains(QRect(11, 11, 28, 18))) << ink(plain).width();
    EXPECT_TRUE(emf(true) == plain);
}

// Text of every letter of Windows-1251 in a WMF of the Cyrillic character set is the text
// the platform's own table reads, drawn by an EMF in UTF-16: the two pictures alike.
TEST(Metafiles, CyrillicTextOfAWmfIsWindows1251) {
    const QSize size(672, 96); // 17780 by 2540 hundredths of a millimetre, exactly
    QByteArray letters;
    for (int b = 0x80; b <= 0xff; ++b)
        if (b != 0x98) // no letter there
            letters.append(char(b));
    const auto wmf = [&](int charset) {
        Wmf w;
        w.windowOrg(0, 0);
        w.windowExt(size.width(), size.height());
        w.font(-18, charset, "Liberation Sans"); // slot 0
        w.select(0);
        w.record(0x0102, {1}); // SETBKMODE: TRANSPARENT
        for (int line = 0; line < 4; ++line) {
            const QByteArray piece = letters.mid(line * 32, 32);
            Out p;
            p.u16(int(piece.size())).raw(piece);
            if (piece.size() % 2)
                p.raw(QByteArray(1, '\0'));
            p.i16s({10 + 22 * line, 4}); // y, x
            w.record(0x0521, p.bytes);   // TEXTOUT
        }
        return w.file();
    };
    Emf e;
    {
        Out font; // EXTCREATEFONTINDIRECTW: the slot, then a LOGFONTW
        font.u32(1).i32s({-18, 0, 0, 0, 400}).u32(0xCC000000u).u32(0);
        const QString face = QStringLiteral("Liberation Sans");
        for (int i = 0; i < 32; ++i)
            font.u16(i < face.size() ? face[i].unicode() : 0);
        e.record(82, font.bytes);
    }
    e.select(1);
    e.ints(18, {1}); // SETBKMODE: TRANSPARENT
    const QString text = platform::fromWindows1251(letters);
    for (int line = 0; line < 4; ++line) {
        const QString piece = text.mid(line * 32, 32);
        Out p; // EXTTEXTOUTW: bounds, mode, scales, the point, the text by its offset
        p.i32s({0, 0, 0, 0, 1}).f32(1).f32(1).i32s({4, 10 + 22 * line});
        p.u32(std::uint32_t(piece.size())).u32(76).u32(0).i32s({0, 0, 0, 0}).u32(0);
        for (const QChar c : piece)
            p.u16(c.unicode());
        e.record(84, p.bytes);
    }
    const TestFolder folder;
    const QImage cyrillic = loaded(folder.write("cyrillic.wmf", wmf(204)));
    const QImage latin = loaded(folder.write("latin.wmf", wmf(0)));
    const QImage unicode = loaded(folder.write("unicode.emf", e.file(frameFor(size))));
    ASSERT_EQ(cyrillic.size(), size);
    ASSERT_EQ(unicode.size(), size);
    EXPECT_GT(ink(unicode).width(), 300);
    int worst = 0, latinWorst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            worst = std::max(
                worst, difference(onWhite(cyrillic).pixel(x, y), onWhite(unicode).pixel(x, y)));
            latinWorst = std::max(
                latinWorst, difference(onWhite(latin).pixel(x, y), onWhite(unicode).pixel(x, y)));
        }
    EXPECT_LE(worst, 16);
    // The comparison sees a wrong letter: the same bytes as Latin-1 are other letters.
    EXPECT_GT(latinWorst, 128);
}

struct Refused {
    std::string name;
    QByteArray bytes;
    QString reason; // words of the checker's warning
};

TEST(Metafiles, BrokenFilesAreRefusedWithTheirReason) {
    const QString broken = QStringLiteral("повреждён или обрезан");
    std::vector<Refused> cases;
    {
        Wmf w = windowed(100, 100);
        w.rectangle(0, 0, 10, 10);
        QByteArray bytes = w.file();
        bytes.chop(6);                                              // no EOF
        bytes.append(QByteArray("\x40\0\0\0\x1b\x04\0\0\0\0", 10)); // a RECTANGLE of 64 words
        cases.push_back({"record-past-the-end.wmf", bytes, broken});
    }
    {
        Wmf w = windowed(100, 100);
        Out p;
        p.u16(1000).i16s({0, 0, 50, 50});
        w.record(0x0324, p.bytes); // POLYGON of 1000 points, 2 there
        cases.push_back({"polygon-beyond-its-record.wmf", w.file(), broken});
    }
    {
        Wmf w = windowed(100, 100);
        Out p;
        p.i16s({2, 3, 30000, 0, 0, 50, 0, 50, 50});
        w.record(0x0538, p.bytes); // POLYPOLYGON counting 30003 points
        cases.push_back({"polypolygon-beyond-its-record.wmf", w.file(), broken});
    }
    {
        Wmf w;
        w.rectangle(0, 0, 10, 10);
        cases.push_back({"no-size.wmf", w.file(), QStringLiteral("нулевой размер")});
    }
    {
        Wmf w = windowed(100, 100);
        // 32000 units at one an inch: 3,072,000 pixels a side.
        cases.push_back({"huge.wmf", w.file(QRect(0, 0, 32000, 32000), 1), "слишком велика"});
    }
    {
        Wmf w = windowed(100, 100);
        for (int i = 0; i <= 1000; ++i)
            w.record(0x001E, {}); // SAVEDC, once more than the deepest
        cases.push_back({"saved-too-deep.wmf", w.file(), broken});
    }
    {
        Emf e;
        e.ints(43, {0, 0, 10, 10});
        QByteArray bytes = e.file(frameFor({50, 50}));
        bytes.chop(20);
        bytes.append(QByteArray("\x2b\0\0\0\0\1\0\0", 8)); // a RECTANGLE of 256 bytes
        cases.push_back({"record-past-the-end.emf", bytes, broken});
    }
    {
        Emf e;
        Out p;
        p.i32s({0, 0, 0, 0}).u32(0x40000000).i16s({0, 0, 10, 10});
        e.record(86, p.bytes); // POLYGON16 of a billion points, two there
        cases.push_back({"polygon-beyond-its-record.emf", e.file(frameFor({50, 50})), broken});
    }
    {
        Emf e;
        Out p;
        p.i32s({0, 0, 0, 0}).u32(2).u32(6).u32(3).u32(0xfffffffd).i16s({0, 0, 10, 0, 10, 10});
        e.record(91, p.bytes); // POLYPOLYGON16 whose counts wrap round to its total
        cases.push_back({"polypolygon-wrapping.emf", e.file(frameFor({50, 50})), broken});
    }
    {
        Emf e;
        Out p;
        p.i32s({0, 0, 0, 0, 1}).f32(1).f32(1).i32s({4, 10});
        p.u32(500).u32(76).u32(0).i32s({0, 0, 0, 0}).u32(0).u16('A');
        e.record(84, p.bytes); // EXTTEXTOUTW of 500 letters, one there
        cases.push_back({"text-beyond-its-record.emf", e.file(frameFor({50, 50})), broken});
    }
    {
        Emf e;
        const auto [info, bits] = split(dib(blocks(), 24));
        Out p; // STRETCHDIBITS whose pixels lie past the record
        p.i32s({0, 0, 0, 0, 0, 0, 0, 0, 5, 3}).u32(80).u32(std::uint32_t(info.size()));
        p.u32(80 + 4096).u32(std::uint32_t(bits.size())).u32(0).u32(0x00CC0020).i32s({5, 3});
        e.record(81, p.raw(info).raw(bits).bytes);
        cases.push_back({"bitmap-past-its-record.emf", e.file(frameFor({50, 50})), broken});
    }
    {
        Emf e;
        // A frame of 20 km: some 75 million pixels a side.
        cases.push_back(
            {"huge.emf", e.file(QRect(0, 0, 2000000000, 2000000000)), "слишком велика"});
    }
    const TestFolder folder;
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const auto header = picture::readPictureHeader(
            folder.write(QString::fromStdString(c.name), c.bytes), &reason);
        EXPECT_FALSE(header.has_value());
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    }
}

// An EMF+ file says in its EMF+ header whether it carries its picture in plain records too:
// such a "dual" file is drawn by them, a file of EMF+ alone is refused with its reason rather
// than shown blank.
TEST(Metafiles, AnEmfPlusFileIsDrawnByItsPlainRecordsOrRefused) {
    const QColor green(40, 180, 60);
    const auto file = [&](std::uint16_t flags) {
        Out plus; // EmfPlusHeader: type, flags, size, data size, version, flags, dpi x and y
        plus.raw("EMF+")
            .u16(0x4001)
            .u16(flags)
            .u32(28)
            .u32(16)
            .u32(0xDBC01002)
            .u32(0)
            .u32(96)
            .u32(96);
        Out comment;
        comment.u32(std::uint32_t(plus.bytes.size())).raw(plus.bytes);
        Emf e;
        e.record(70, comment.bytes); // GDICOMMENT
        e.brush(1, green);
        e.select(1);
        e.ints(43, {0, 0, 96, 96});
        return e.file(frameFor({96, 96}));
    };
    const TestFolder folder;
    const QImage dual = loaded(folder.write("dual.emf", file(1)));
    ASSERT_FALSE(dual.isNull());
    EXPECT_EQ(dual.pixelColor(48, 48), green);
    QString reason;
    EXPECT_FALSE(picture::readPictureHeader(folder.write("alone.emf", file(0)), &reason));
    EXPECT_EQ(reason, QStringLiteral("EMF, нарисованный одними записями EMF+ (GDI+), не "
                                     "поддерживается; сохраните картинку как EMF или PNG"));
}

// The limits themselves: a million records and a thousand saves are read, one more is not;
// drawing that would paint the picture over thousands of times is refused.
TEST(Metafiles, LimitsOfRecordsSavesAndDrawing) {
    const TestFolder folder;
    const auto records = [](int count) {
        Wmf w;
        w.windowExt(10, 10); // one record
        for (int i = 2; i < count; ++i)
            w.record(0x0102, {1}); // SETBKMODE
        return w.file();           // and the EOF
    };
    EXPECT_TRUE(picture::readPictureHeader(folder.write("million.wmf", records(1000000))));
    EXPECT_FALSE(picture::readPictureHeader(folder.write("more.wmf", records(1000001))));
    const auto saves = [](int count) {
        Wmf w = windowed(10, 10);
        for (int i = 0; i < count; ++i)
            w.record(0x001E, {}); // SAVEDC
        return w.file();
    };
    EXPECT_TRUE(picture::readPictureHeader(folder.write("saves.wmf", saves(1000))));
    EXPECT_FALSE(picture::readPictureHeader(folder.write("deeper.wmf", saves(1001))));

    // The object table holds 65 535 objects; one more is not made, as GDI makes none, and
    // selecting it leaves the brush as it was. The null pen is the first.
    for (const int objects : {65535, 65536}) {
        Wmf w = windowed(10, 10);
        for (int i = 2; i < objects; ++i)
            w.brush(QColor(200, 30, 30));
        w.brush(QColor(30, 60, 200));
        w.select(objects - 1);
        w.rectangle(0, 0, 10, 10);
        const auto header = picture::readPictureHeader(folder.write("objects.wmf", w.file()));
        ASSERT_TRUE(header) << objects;
        const QColor middle = picture::decodePicture(*header, {10, 10}).pixelColor(5, 5);
        EXPECT_EQ(testsupport::near(middle, QColor(30, 60, 200)), objects == 65535)
            << objects << ": " << testsupport::describe(middle);
    }

    Wmf w = windowed(200, 200);
    w.brush(QColor(30, 60, 200));
    w.select(1);
    for (int i = 0; i < 3000; ++i)
        w.rectangle(0, 0, 200, 200); // each over the whole picture
    const auto header = picture::readPictureHeader(folder.write("costly.wmf", w.file()));
    ASSERT_TRUE(header);
    EXPECT_TRUE(picture::decodePicture(*header, {200, 200}).isNull());
    // Below the limit it is drawn.
    EXPECT_FALSE(picture::decodePicture(*header, {20, 20}).isNull());
}

// An icon file of one picture of 23 by 17: a PNG entry, or a BMP one with its mask. As a
// cursor its type is 2 and its entry's two numbers are the hotspot.
QByteArray iconFile(const QImage& image, bool png, bool cursor) {
    QByteArray data;
    if (png) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
    } else {
        Out bmp;
        bmp.u32(40).i32s({image.width(), image.height() * 2}).u16(1).u16(32);
        bmp.u32(0).u32(0).i32s({0, 0}).u32(0).u32(0);
        for (int y = image.height() - 1; y >= 0; --y)
            for (int x = 0; x < image.width(); ++x)
                bmp.u32(image.pixel(x, y));
        const int maskStride = (image.width() + 31) / 32 * 4;
        bmp.raw(QByteArray(maskStride * image.height(), '\0'));
        data = bmp.bytes;
    }
    Out out;
    out.u16(0).u16(cursor ? 2 : 1).u16(1);
    out.bytes.append(char(image.width())).append(char(image.height())).append('\0').append('\0');
    out.u16(cursor ? 5 : 1).u16(cursor ? 7 : 32); // planes and depth, or the hotspot
    out.u32(std::uint32_t(data.size())).u32(22);
    return out.raw(data).bytes;
}

TEST(Metafiles, CursorsShowAsTheIconsOfTheSamePixels) {
    QImage image(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            image.setPixel(x, y, qRgba(x * 11, y * 15, (x * y) % 256, x < 4 ? 0 : 255));
    const TestFolder folder;
    for (const bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG entry" : "BMP entry");
        const QString icon = folder.write(png ? "png.ico" : "bmp.ico", iconFile(image, png, false));
        const QString cursor =
            folder.write(png ? "png.cur" : "bmp.cur", iconFile(image, png, true));
        for (const QSize size : {QSize(23, 17), QSize(47, 35)}) {
            QSize own;
            const QImage shown = loaded(cursor, size, &own);
            EXPECT_EQ(own, QSize(23, 17));
            ASSERT_EQ(shown.size(), size);
            const QImage reference = loaded(icon, size);
            ASSERT_EQ(reference.size(), size);
            EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                      reference.convertToFormat(QImage::Format_ARGB32));
        }
        // At its own size, the very pixels written.
        EXPECT_EQ(loaded(cursor).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

#if !defined(_WIN32)

// The worst pixel of ours against piece of reference at offset, among the pixels of ours
// that are more than margin from an edge (their neighbours all alike).
Worst insideWorst(const QImage& ours, const QImage& reference, QPoint offset, int margin = 2) {
    const QImage a = onWhite(ours);
    const QImage b = onWhite(reference);
    Worst worst{0, {}, 0};
    for (int y = margin; y < a.height() - margin; ++y)
        for (int x = margin; x < a.width() - margin; ++x) {
            const QRgb p = a.pixel(x, y);
            bool flat = true;
            for (int dy = -margin; dy <= margin && flat; ++dy)
                for (int dx = -margin; dx <= margin && flat; ++dx)
                    flat = difference(a.pixel(x + dx, y + dy), p) <= 8;
            if (!flat)
                continue;
            const QPoint at = QPoint(x, y) + offset;
            if (!b.rect().contains(at))
                return Worst{};
            ++worst.compared;
            const int d = difference(p, b.pixel(at));
            if (d > worst.difference)
                worst = {d, {x, y}, worst.compared};
        }
    return worst;
}

// LibreOffice's drawings of the files, each on its A4 page with the picture at the middle.
std::vector<QImage> libreOffice(const TestFolder& folder, const QStringList& files) {
    QStringList arguments{QStringLiteral("-env:UserInstallation=file://") +
                              folder.filePath("libreoffice-profile"),
                          "--headless",
                          "--convert-to",
                          "png",
                          "--outdir",
                          folder.filePath("reference")};
    arguments += files;
    testsupport::runTool("soffice", arguments);
    std::vector<QImage> pages;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).completeBaseName() + ".png";
        pages.push_back(QImage(folder.filePath("reference/" + name)));
    }
    return pages;
}

// Ours against LibreOffice's page, at the middle of it, rounded either way.
Worst likeLibreOffice(const QImage& ours, const QImage& page) {
    Worst best;
    const int x = (page.width() - ours.width()) / 2, y = (page.height() - ours.height()) / 2;
    for (const QPoint offset :
         {QPoint(x, y), QPoint(x + 1, y), QPoint(x, y + 1), QPoint(x + 1, y + 1)}) {
        const Worst worst = insideWorst(ours, page, offset);
        if (worst.difference < best.difference)
            best = worst;
    }
    return best;
}

// Ours against LibreOffice's page: the piece of it that is the picture, found as
// likeLibreOffice finds it.
QImage libreOfficePicture(const QImage& ours, const QImage& page) {
    Worst best;
    QImage piece;
    const int x = (page.width() - ours.width()) / 2, y = (page.height() - ours.height()) / 2;
    for (const QPoint offset :
         {QPoint(x, y), QPoint(x + 1, y), QPoint(x, y + 1), QPoint(x + 1, y + 1)}) {
        const Worst worst = insideWorst(ours, page, offset);
        if (worst.difference < best.difference) {
            best = worst;
            piece = page.copy(QRect(offset, ours.size()));
        }
    }
    return piece;
}

struct Case {
    std::string name;
    QByteArray bytes;
    QSize size; // as the header gives it
};

void expectLikeLibreOffice(const std::vector<Case>& cases, int tolerance = 24) {
    const TestFolder folder;
    QStringList files;
    for (const Case& c : cases)
        files << folder.write(QString::fromStdString(c.name), c.bytes);
    const std::vector<QImage> pages = libreOffice(folder, files);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QSize own;
        const QImage ours = loaded(files[qsizetype(i)], std::nullopt, &own);
        EXPECT_EQ(own, cases[i].size);
        ASSERT_FALSE(ours.isNull());
        ASSERT_FALSE(pages[i].isNull());
        const Worst worst = likeLibreOffice(ours, pages[i]);
        EXPECT_LE(worst.difference, tolerance)
            << "at " << worst.at.x() << "," << worst.at.y() << " of ours";
        // Most of the picture is inside a shape or the background.
        EXPECT_GT(worst.compared, qint64(ours.width()) * ours.height() / 3);
        // Drawn at one and a half times its size, as vectors: like LibreOffice's picture
        // scaled, whose edges are half as wide again.
        const QSize larger(own.width() * 3 / 2 | 1, own.height() * 3 / 2 | 1);
        const QImage big = loaded(files[qsizetype(i)], larger);
        ASSERT_EQ(big.size(), larger);
        const QImage theirs = libreOfficePicture(ours, pages[i])
                                  .scaled(larger, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Worst scaled = insideWorst(big, theirs, {0, 0}, 3);
        EXPECT_LE(scaled.difference, tolerance)
            << "at " << scaled.at.x() << "," << scaled.at.y() << " of ours at " << larger.width()
            << "x" << larger.height();
    }
}

// Shapes of every WMF kind, pens and brushes by slot, at k logical units a pixel.
void wmfShapes(Wmf& w, int k) {
    const auto r = [k](std::initializer_list<int> values) {
        std::vector<int> out;
        for (const int v : values)
            out.push_back(v * k);
        return out;
    };
    const auto record = [&w](int function, const std::vector<int>& words) {
        Out p;
        for (const int v : words)
            p.u16(v);
        w.record(function, p.bytes);
    };
    w.brush(QColor(220, 40, 40));      // slot 0
    w.pen(QColor(20, 20, 120), 6 * k); // slot 1
    w.select(0);
    w.select(1);
    record(0x041B, r({60, 90, 10, 10})); // RECTANGLE: bottom, right, top, left
    w.brush(QColor(40, 180, 60));        // slot 2
    w.select(2);
    record(0x061C, r({30, 40, 130, 230, 20, 120})); // ROUNDRECT: corner 40x30, b r t l
    w.record(0x001E, {});                           // SAVEDC
    w.brush(QColor(240, 200, 20));                  // slot 3
    w.select(3);
    record(0x0418, r({140, 100, 80, 10})); // ELLIPSE: bottom, right, top, left
    w.record(0x0127, {-1});                // RESTOREDC: the green brush again
    w.remove(0);
    w.brush(QColor(30, 60, 200)); // into the freed slot 0
    w.select(0);
    // A star with its middle left, as ALTERNATE fills; LibreOffice draws WINDING the same,
    // which GDI does not (the points test has it).
    w.record(0x0106, {1}); // SETPOLYFILLMODE: ALTERNATE
    const auto points = [&](int function, std::initializer_list<int> xy) {
        std::vector<int> words{int(xy.size() / 2)};
        for (const int v : xy)
            words.push_back(v * k);
        record(function, words);
    };
    points(0x0324, {170, 80, 200, 150, 135, 105, 205, 105, 140, 150}); // POLYGON: a star
    // LibreOffice draws a wide pen round a POLYPOLYGON thinner and inside: the fill alone.
    w.pen(QColor(0, 0, 0), 0, 5); // slot 4: PS_NULL
    w.select(4);
    {
        std::vector<int> words{2, 4, 4};
        for (const int v :
             {230, 80, 290, 80, 290, 140, 230, 140, 245, 95, 275, 95, 275, 125, 245, 125})
            words.push_back(v * k);
        record(0x0538, words); // POLYPOLYGON: two squares, one in the other
    }
    w.pen(QColor(0, 0, 0), 4 * k); // slot 5
    w.select(5);
    points(0x0325, {10, 170, 60, 150, 110, 190}); // POLYLINE
    record(0x0214, r({200, 130}));                // MOVETO: y, x
    record(0x0213, r({160, 180}));                // LINETO: y, x
    w.select(2);
    // ARC, PIE, CHORD: the end point and the start point (y, x), then bottom, right, top,
    // left of the ellipse.
    record(0x0817, r({230, 250, 160, 300, 240, 300, 160, 220}));
    record(0x081A, r({200, 380, 160, 340, 240, 380, 160, 300}));
    record(0x0830, r({150, 380, 150, 300, 240, 380, 60, 300}));
    w.brush(QColor(0, 0, 0), 1); // slot 6: BS_NULL
    w.select(6);
    record(0x041B, r({70, 370, 20, 320})); // RECTANGLE: a frame only
}

TEST(Metafiles, WmfShapesAsLibreOfficeDrawsThem) {
    std::vector<Case> cases;
    {
        // Placeable, 1440 units an inch: 391 by 243 pixels at 96 dots an inch.
        Wmf w;
        w.windowOrg(0, 0);
        w.windowExt(391 * 15, 243 * 15);
        wmfShapes(w, 15);
        cases.push_back(
            {"placeable.wmf", w.file(QRect(0, 0, 391 * 15, 243 * 15), 1440), {391, 243}});
    }
    {
        // No placeable header: the window, in the records' units, is the size in pixels.
        Wmf w;
        w.record(0x0103, {8}); // SETMAPMODE: MM_ANISOTROPIC
        w.windowOrg(0, 0);
        w.windowExt(391, 243);
        wmfShapes(w, 1);
        cases.push_back({"window.wmf", w.file(), {391, 243}});
    }
    {
        // The window turned over and moved: y up from the bottom, x from -20.
        Wmf w;
        w.record(0x0103, {8});
        w.windowOrg(-20, 243);
        w.windowExt(401, -243);
        wmfShapes(w, 1);
        cases.push_back({"upside-down.wmf", w.file(), {401, 243}});
    }
    expectLikeLibreOffice(cases);
}

// Shapes of every EMF kind at k logical units a pixel, pens and brushes by slot and stock.
void emfShapes(Emf& e, int k) {
    const auto ints = [&](std::uint32_t type, std::initializer_list<int> values) {
        Out p;
        for (const int v : values)
            p.u32(std::uint32_t(v * k));
        e.record(type, p.bytes);
    };
    const auto points = [&](std::uint32_t type, std::initializer_list<int> xy, bool small) {
        std::vector<QPoint> list;
        for (auto it = xy.begin(); it != xy.end(); it += 2)
            list.push_back(QPoint(it[0] * k, it[1] * k));
        e.points(type, list, small);
    };
    constexpr std::uint32_t nullPen = 0x80000008, blackBrush = 0x80000004;
    e.brush(1, QColor(220, 40, 40));
    e.pen(2, QColor(20, 20, 120), 6 * k);
    e.select(1);
    e.select(2);
    ints(43, {10, 10, 90, 60}); // RECTANGLE: left, top, right, bottom
    e.select(nullPen);
    e.brush(3, QColor(40, 180, 60));
    e.select(3);
    // LibreOffice takes a ROUNDRECT's corner for its radii, not the ellipse's size as GDI
    // does: a rectangle here, the corner in the points test.
    ints(43, {120, 20, 230, 130}); // RECTANGLE
    e.record(33);                  // SAVEDC
    e.select(blackBrush);
    e.select(2);
    ints(42, {10, 80, 100, 140}); // ELLIPSE, black inside the navy pen
    e.ints(34, {-1});             // RESTOREDC: green, and no pen
    e.brush(4, QColor(30, 60, 200));
    e.select(4);
    points(3, {170, 80, 200, 150, 135, 105, 205, 105, 140, 150}, false); // POLYGON: a star
    {
        Out p;
        p.i32s({0, 0, 0, 0}).u32(2).u32(8).u32(4).u32(4);
        for (const int v :
             {230, 80, 290, 80, 290, 140, 230, 140, 245, 95, 275, 95, 275, 125, 245, 125})
            p.u16(v * k);
        e.record(91, p.bytes); // POLYPOLYGON16: two squares, one in the other
    }
    // EXTCREATEPEN: geometric, flat ends, mitred joins, 8 wide.
    e.ints(95, {5, 0, 0, 0, 0, 0x10000 | 0x200 | 0x2000, 8 * k, 0, 0, 0, 0});
    e.select(5);
    points(87, {10, 170, 60, 150, 110, 190}, true);           // POLYLINE16
    points(85, {10, 240, 60, 190, 110, 250, 160, 210}, true); // POLYBEZIER16
    e.pen(6, QColor(0, 0, 0), 4 * k);
    e.select(6);
    ints(27, {130, 200});                             // MOVETOEX
    ints(54, {180, 160});                             // LINETO
    points(89, {200, 160, 200, 200}, true);           // POLYLINETO16, on from there
    points(88, {220, 200, 240, 160, 260, 180}, true); // POLYBEZIERTO16
    e.brush(7, QColor(250, 140, 20));
    e.select(7);
    e.record(59);                                   // BEGINPATH
    ints(27, {300, 20});                            // MOVETOEX
    ints(54, {370, 20});                            // LINETO
    points(88, {390, 40, 350, 60, 370, 75}, true);  // POLYBEZIERTO16
    ints(54, {300, 75});                            // LINETO
    e.record(61);                                   // CLOSEFIGURE
    e.record(60);                                   // ENDPATH
    e.ints(62, {0, 0, 0, 0});                       // FILLPATH
    e.record(59);                                   // BEGINPATH
    points(86, {320, 90, 380, 90, 350, 140}, true); // POLYGON16
    e.record(60);                                   // ENDPATH
    e.ints(63, {0, 0, 0, 0});                       // STROKEANDFILLPATH
    e.select(3);
    ints(45, {220, 160, 300, 240, 300, 230, 250, 160}); // ARC: box, start, end
    ints(47, {300, 160, 380, 240, 380, 240, 340, 160}); // PIE
    ints(46, {300, 60, 380, 240, 300, 150, 380, 150});  // CHORD
    e.ints(40, {7});                                    // DELETEOBJECT
    e.select(7);                                        // no longer there: still green
    ints(43, {240, 200, 280, 240});
}

TEST(Metafiles, EmfShapesAsLibreOfficeDrawsThem) {
    const QSize size(401, 251); // not square, both sides odd
    std::vector<Case> cases;
    {
        Emf e; // MM_TEXT: logical units are the reference device's pixels
        emfShapes(e, 1);
        cases.push_back({"text-mode.emf", e.file(frameFor(size)), size});
    }
    {
        Emf e;
        e.ints(17, {8});         // SETMAPMODE: MM_ANISOTROPIC
        e.ints(9, {4010, 2510}); // SETWINDOWEXTEX
        e.ints(11, {401, 251});  // SETVIEWPORTEXTEX
        emfShapes(e, 10);
        cases.push_back({"anisotropic.emf", e.file(frameFor(size)), size});
    }
    {
        Emf e;
        Out x;
        x.f32(2).f32(0).f32(0).f32(2).f32(0).f32(0);
        e.record(35, x.bytes); // SETWORLDTRANSFORM: twice the size
        Out y;
        y.f32(0.25f).f32(0).f32(0).f32(0.25f).f32(0).f32(0).u32(2);
        e.record(36, y.bytes); // MODIFYWORLDTRANSFORM: a quarter first, so half in all
        emfShapes(e, 2);
        cases.push_back({"world.emf", e.file(frameFor(size)), size});
    }
    expectLikeLibreOffice(cases);
}

TEST(Metafiles, BitmapsAsLibreOfficeDrawsThem) {
    std::vector<Case> cases;
    // Each bitmap record in a file of its own: LibreOffice misplaces them one after another.
    const auto wmf = [&cases](const std::string& name, int function, const QByteArray& params) {
        Wmf w;
        w.windowOrg(0, 0);
        w.windowExt(301, 157);
        w.brush(QColor(90, 30, 160));
        w.select(0);
        w.record(function, params);
        cases.push_back({name, w.file(QRect(0, 0, 301, 157)), {301, 157}});
    };
    Out stretch; // STRETCHDIB: SRCCOPY, RGB colours, the source, the destination, the DIB
    stretch.u32(0x00CC0020).u16(0).i16s({30, 50, 0, 0, 60, 100, 10, 10});
    wmf("stretchdib.wmf", 0x0F43, stretch.raw(dib(tenfold(blocks()), 24)).bytes);
    Out stretchBlt; // DIBSTRETCHBLT: SRCCOPY, the source, the destination, the DIB
    stretchBlt.u32(0x00CC0020).i16s({30, 50, 0, 0, 90, 150, 10, 120});
    wmf("dibstretchblt.wmf", 0x0B41, stretchBlt.raw(dib(tenfold(blocks()), 8)).bytes);
    Out blt; // DIBBITBLT: SRCCOPY, the source's corner, the size, the place, the DIB
    blt.u32(0x00CC0020).i16s({0, 0, 30, 50, 110, 10});
    wmf("dibbitblt.wmf", 0x0940, blt.raw(dib(tenfold(blocks()), 24)).bytes);
    Out patBlt; // PATBLT: PATCOPY, height, width, top, left
    wmf("patblt.wmf", 0x061D, patBlt.u32(0x00F00021).i16s({40, 80, 110, 200}).bytes);
    {
        Emf e;
        const auto [info, bits] = split(dib(tenfold(blocks()), 24));
        Out stretch; // STRETCHDIBITS: bounds, place, source, the DIB's parts, use, ROP, size
        stretch.i32s({0, 0, 0, 0, 10, 10, 0, 0, 50, 30}).u32(80).u32(std::uint32_t(info.size()));
        stretch.u32(std::uint32_t(80 + info.size())).u32(std::uint32_t(bits.size()));
        stretch.u32(0).u32(0x00CC0020).i32s({100, 60}).raw(info).raw(bits);
        e.record(81, stretch.bytes);
        const auto [info2, bits2] = split(dib(tenfold(blocks()), 8));
        Out blt; // BITBLT: bounds, place, size, ROP, source, its transform, colour, the DIB
        blt.i32s({0, 0, 0, 0, 130, 10, 50, 30}).u32(0x00CC0020).i32s({0, 0});
        blt.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
        blt.u32(100).u32(std::uint32_t(info2.size())).u32(std::uint32_t(100 + info2.size()));
        blt.u32(std::uint32_t(bits2.size())).raw(info2).raw(bits2);
        e.record(76, blt.bytes);
        e.brush(1, QColor(90, 30, 160));
        e.select(1);
        Out pattern; // BITBLT without a bitmap: PATCOPY with the brush
        pattern.i32s({0, 0, 0, 0, 200, 80, 80, 40}).u32(0x00F00021).i32s({0, 0});
        pattern.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).i32s({0, 0, 0, 0});
        e.record(76, pattern.bytes);
        cases.push_back({"bitmaps.emf", e.file(frameFor({301, 157})), {301, 157}});
    }
    expectLikeLibreOffice(cases);
}

// Text is placed by its alignment, its font's height (of the letters or of the cell) and its
// advances: the box of its ink as LibreOffice's within a few pixels.
TEST(Metafiles, TextAsLibreOfficePlacesIt) {
    const QSize size(301, 121);
    const auto wmf = [&](int align, int height, int charset, const QByteArray& text,
                         bool extended) {
        Wmf w;
        w.windowOrg(0, 0);
        w.windowExt(size.width(), size.height());
        w.font(height, charset, "Liberation Sans", 700); // slot 0, bold
        w.select(0);
        w.record(0x0102, {1});              // SETBKMODE: TRANSPARENT
        w.record(0x0209, {0x2010, 0x0080}); // SETTEXTCOLOR: a dark blue
        w.record(0x012E, {align});          // SETTEXTALIGN
        Out p;
        if (extended) { // EXTTEXTOUT: y, x, length, no options, the text, 24 a letter
            p.i16s({70, 20, int(text.size()), 0}).raw(text);
            if (text.size() % 2)
                p.raw(QByteArray(1, '\0'));
            for (qsizetype i = 0; i < text.size(); ++i)
                p.u16(24);
            w.record(0x0A32, p.bytes);
        } else { // TEXTOUT: length, the text, y, x
            p.u16(int(text.size())).raw(text);
            if (text.size() % 2)
                p.raw(QByteArray(1, '\0'));
            w.record(0x0521, p.i16s({70, 150}).bytes);
        }
        return w.file();
    };
    const QByteArray privet("\xcf\xf0\xe8\xe2\xe5\xf2"); // «Привет» in Windows-1251
    std::vector<Case> cases{
        {"baseline-centre.wmf", wmf(24 | 6, -30, 0, "Hello", false), size},
        {"top-left-advances.wmf", wmf(0, -30, 0, "ABCD", true), size},
        {"bottom-right-cell.wmf", wmf(8 | 2, 40, 204, privet, false), size},
    };
    {
        Emf e;
        Out font; // EXTCREATEFONTINDIRECTW: the slot, then a LOGFONTW, italic
        font.u32(1).i32s({-28, 0, 0, 0, 400}).u32(1).u32(0);
        const QString face = QStringLiteral("Liberation Serif");
        for (int i = 0; i < 32; ++i)
            font.u16(i < face.size() ? face[i].unicode() : 0);
        e.record(82, font.bytes);
        e.select(1);
        e.ints(18, {1});  // SETBKMODE: TRANSPARENT
        e.ints(22, {24}); // SETTEXTALIGN: TA_BASELINE
        const QString text = QStringLiteral("Привет, EMF");
        Out p; // EXTTEXTOUTW: bounds, mode, scales, the point, the text by its offset
        p.i32s({0, 0, 0, 0, 1}).f32(1).f32(1).i32s({15, 80});
        p.u32(std::uint32_t(text.size())).u32(76).u32(0).i32s({0, 0, 0, 0}).u32(0);
        for (const QChar c : text)
            p.u16(c.unicode());
        e.record(84, p.bytes);
        cases.push_back({"text.emf", e.file(frameFor(size)), size});
    }
    const TestFolder folder;
    QStringList files;
    for (const Case& c : cases)
        files << folder.write(QString::fromStdString(c.name), c.bytes);
    const std::vector<QImage> pages = libreOffice(folder, files);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage ours = loaded(files[qsizetype(i)]);
        ASSERT_EQ(ours.size(), size);
        const QRect mine = ink(ours);
        const QRect theirs = ink(libreOfficePicture(ours, pages[i]));
        ASSERT_FALSE(mine.isEmpty());
        ASSERT_FALSE(theirs.isEmpty());
        for (const auto& [a, b] : {std::pair{mine.left(), theirs.left()},
                                   {mine.top(), theirs.top()},
                                   {mine.right(), theirs.right()},
                                   {mine.bottom(), theirs.bottom()}})
            EXPECT_LE(std::abs(a - b), 3)
                << "ours " << mine.x() << "," << mine.y() << " " << mine.width() << "x"
                << mine.height() << ", theirs " << theirs.x() << "," << theirs.y() << " "
                << theirs.width() << "x" << theirs.height();
    }
}

#endif

} // namespace

// Drawn as vectors for print: the picture fills its rectangle and nothing past it, though its
// records draw beyond the window, at any scale of the painter; a PNG is left to its pixels.
TEST(Metafiles, VectorsFillTheirRectangleAndStayInIt) {
    const QColor red(200, 40, 30), blue(30, 60, 200);
    Wmf w = windowed(100, 100);
    w.brush(red);
    w.select(1);
    w.rectangle(-50, -50, 151, 151);
    w.brush(blue);
    w.select(2);
    w.rectangle(0, 0, 51, 51); // the null pen leaves out the last row and column
    TestFolder folder;
    const auto wmf = picture::readPictureHeader(folder.write("beyond.wmf", w.file()));
    ASSERT_TRUE(wmf);
    struct Case {
        double scale;
        QRectF target; // in the painter's units
    };
    for (const Case& c : {Case{1, QRectF(30, 20, 75, 45)}, Case{2.5, QRectF(11, 7.6, 31, 19)}}) {
        SCOPED_TRACE(c.scale);
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(c.scale, c.scale);
            ASSERT_TRUE(picture::drawPictureVectors(*wmf, painter, c.target));
        }
        const QRectF box(c.target.topLeft() * c.scale, c.target.size() * c.scale);
        const auto near = [](double a, double b) { return std::abs(a - b) < 2; };
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double midX = box.center().x(), midY = box.center().y();
                if (near(px, box.left()) || near(px, box.right()) || near(py, box.top()) ||
                    near(py, box.bottom()) || near(px, midX) || near(py, midY))
                    continue;
                const QColor expected = !box.contains(px, py)    ? QColor(Qt::white)
                                        : px < midX && py < midY ? blue
                                                                 : red;
                const QColor seen = image.pixelColor(x, y);
                worst = std::max({worst, std::abs(seen.red() - expected.red()),
                                  std::abs(seen.green() - expected.green()),
                                  std::abs(seen.blue() - expected.blue())});
            }
        EXPECT_LE(worst, 2);
    }
    QImage untouched(40, 40, QImage::Format_RGB32);
    untouched.fill(Qt::white);
    const auto png = picture::readPictureHeader(folder.writePicture("flag.png", 20, 20));
    ASSERT_TRUE(png);
    {
        QPainter painter(&untouched);
        EXPECT_FALSE(picture::drawPictureVectors(*png, painter, QRectF(0, 0, 40, 40)));
    }
    EXPECT_EQ(untouched.pixelColor(20, 20), QColor(Qt::white));
}
