// SPDX-License-Identifier: GPL-3.0-or-later
// The picture loader: the formats we take, each picture's own size read upright, names from
// the test file found regardless of letter case, and what is refused.

#include "forms/controls.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::describe;
using testsupport::near;
using testsupport::readAll;
using testsupport::TestFolder;

namespace {

const QColor yellow = testsupport::pictureYellow;
const QColor blue = testsupport::pictureBlue;
const QColor red(255, 0, 0);

// GIF89a, 30x20, looping: a red frame, then a green one with its own palette.
const unsigned char twoFrameGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x1e, 0x00, 0x14, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b,
    0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00,
    0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x14, 0x00, 0x00, 0x02, 0x17, 0x84, 0x8f,
    0xa9, 0xcb, 0xed, 0x0f, 0xa3, 0x9c, 0xb4, 0xda, 0x8b, 0xb3, 0xde, 0xbc, 0xfb, 0x0f, 0x86,
    0xe2, 0x48, 0x96, 0x66, 0x52, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x2c, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x14, 0x00, 0x80, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0x02, 0x17, 0x84, 0x8f, 0xa9, 0xcb, 0xed, 0x0f, 0xa3, 0x9c, 0xb4, 0xda, 0x8b, 0xb3,
    0xde, 0xbc, 0xfb, 0x0f, 0x86, 0xe2, 0x48, 0x96, 0x66, 0x52, 0x00, 0x00, 0x3b};

// The same drawing as writePicture's: yellow top-left quarter on blue.
QByteArray svg(int width, int height) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"#285ac8\"/>"
                          "<rect width=\"%3\" height=\"%4\" fill=\"#e6c81e\"/></svg>\n")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .arg(height / 2)
        .toUtf8();
}

// Qt writes .cur files with an icon's header; a cursor says type 2 and has a hot spot where
// an icon has planes and bit count.
QByteArray asCursor(QByteArray ico) {
    ico[2] = 2;
    ico[10] = 3;
    ico[11] = 0;
    ico[12] = 4;
    ico[13] = 0;
    return ico;
}

// A JPEG with an EXIF block that gives only the Orientation tag.
QByteArray withOrientation(QByteArray jpeg, int orientation) {
    const char exif[] = {'\xff', '\xe1',
                         0,      34,
                         'E',    'x',
                         'i',    'f',
                         0,      0,
                         'M',    'M',
                         0,      42,
                         0,      0,
                         0,      8, // TIFF header, big-endian, IFD at 8
                         0,      1, // one entry
                         0x01,   0x12,
                         0,      3,
                         0,      0,
                         0,      1, // Orientation, SHORT, count 1
                         0,      static_cast<char>(orientation),
                         0,      0, // its value
                         0,      0,
                         0,      0}; // no next IFD
    int at = 2;                      // after SOI, and after the JFIF block if there is one
    if (static_cast<unsigned char>(jpeg[2]) == 0xff && static_cast<unsigned char>(jpeg[3]) == 0xe0)
        at = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    jpeg.insert(at, exif, sizeof exif);
    return jpeg;
}

// A TIFF with its Orientation tag (274) set to orientation, as tiffset sets it.
QByteArray withTiffOrientation(QByteArray tiff, int orientation) {
    const bool little = tiff.startsWith("II");
    const auto read = [&](qsizetype at, int size) {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(static_cast<unsigned char>(tiff[at + i]))
                     << 8 * (little ? i : size - 1 - i);
        return value;
    };
    const quint32 ifd = read(4, 4);
    for (quint32 entry = 0; entry < read(ifd, 2); ++entry) {
        const qsizetype at = ifd + 2 + 12 * entry;
        if (read(at, 2) == 274 && read(at + 2, 2) == 3) {
            tiff[at + 8 + (little ? 0 : 1)] = char(orientation);
            tiff[at + 8 + (little ? 1 : 0)] = 0;
            return tiff;
        }
    }
    throw std::runtime_error("no Orientation tag to set");
}

// A lossless WebP of one VP8L frame with an EXIF chunk, in the extended layout webpmux
// writes: a VP8X chunk that flags the EXIF and gives the canvas, the frame, the EXIF.
QByteArray withWebpExif(const QByteArray& webp, QSize size, const QByteArray& exif) {
    if (!webp.startsWith("RIFF") || webp.mid(8, 8) != "WEBPVP8L")
        throw std::runtime_error("not a simple lossless WebP");
    const auto le = [](quint32 value, int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char(value >> 8 * i));
        return bytes;
    };
    QByteArray chunks = "WEBP" + QByteArray("VP8X") + le(10, 4) + le(0x08, 4) +
                        le(quint32(size.width() - 1), 3) + le(quint32(size.height() - 1), 3) +
                        webp.mid(12) + "EXIF" + le(quint32(exif.size()), 4) + exif;
    if (exif.size() % 2)
        chunks.append('\0');
    return "RIFF" + le(quint32(chunks.size()), 4) + chunks;
}

} // namespace

TEST(PictureLoader, FormatsAreReadAtTheirOwnSize) {
    TestFolder folder;
    const struct {
        const char* name;
        QString file;
        QSize size;
        QColor topLeft;
        QColor bottomRight;
    } cases[] = {
        {"BMP", folder.writePicture("a.bmp", 37, 23), {37, 23}, yellow, blue},
        {"JPEG", folder.writePicture("a.jpg", 37, 23), {37, 23}, yellow, blue},
        {"PNG", folder.writePicture("a.png", 37, 23), {37, 23}, yellow, blue},
        {"ICO", folder.writePicture("a.ico", 37, 23), {37, 23}, yellow, blue},
        {"TIFF", folder.writePicture("a.tif", 37, 23), {37, 23}, yellow, blue},
        {"WebP", folder.writePicture("a.webp", 37, 23), {37, 23}, yellow, blue},
        {"SVG", folder.write("a.svg", svg(37, 23)), {37, 23}, yellow, blue},
        {"CUR",
         folder.write("a.cur", asCursor(readAll(folder.writePicture("c.ico", 37, 23)))),
         {37, 23},
         yellow,
         blue},
        {"GIF, first frame",
         folder.write("a.gif",
                      QByteArray(reinterpret_cast<const char*>(twoFrameGif), sizeof twoFrameGif)),
         {30, 20},
         red,
         red},
        {"PNG named .JPG: the content decides",
         folder.write("b.JPG", readAll(folder.writePicture("b.png", 37, 23))),
         {37, 23},
         yellow,
         blue},
    };
    for (const auto& c : cases) {
        const auto picture = picture::readPictureHeader(c.file);
        ASSERT_TRUE(picture.has_value()) << c.name;
        EXPECT_EQ(picture->ownSize, c.size) << c.name;
        EXPECT_EQ(picture->path, c.file) << c.name;

        for (const QSize size : {c.size, c.size / 2, c.size * 3}) {
            const QImage image = picture::decodePicture(*picture, size);
            ASSERT_EQ(image.size(), size)
                << c.name << " at " << size.width() << "x" << size.height();
            const QColor tl = image.pixelColor(size.width() / 4, size.height() / 4);
            const QColor br = image.pixelColor(3 * size.width() / 4, 3 * size.height() / 4);
            EXPECT_TRUE(near(tl, c.topLeft)) << c.name << ": " << describe(tl);
            EXPECT_TRUE(near(br, c.bottomRight)) << c.name << ": " << describe(br);
        }

        forms::Window window(QStringLiteral("W"), 6330, 5925);
        forms::Image image(window, QStringLiteral("Image1"));
        ASSERT_TRUE(image.loadPicture(c.file)) << c.name;
        window.setScaleMode(forms::ScaleMode::Pixel);
        EXPECT_EQ(QSize(image.width(), image.height()), c.size) << c.name;
        image.setVisible(true);
        EXPECT_TRUE(image.visible()) << c.name;
        EXPECT_EQ(qobject_cast<QLabel*>(image.widget())->pixmap().size(), c.size) << c.name;
    }
}

TEST(PictureLoader, ExifOrientationIsApplied) {
    TestFolder folder;
    // Stored 40x20, yellow in its top-left quarter; where the yellow lands once upright.
    const QByteArray stored = readAll(folder.writePicture("stored.jpg", 40, 20));
    // The same as a lossless WebP, which keeps the colours; the EXIF block goes in its own
    // chunk. Qt's reader turns the JPEG, the loader's own the WebP.
    const QString storedWebp = folder.filePath("stored.webp");
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(blue);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixelColor(x, y, yellow);
        QImageWriter writer(storedWebp, "webp");
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(image));
        // TIFF keeps its orientation in a tag, and its two ways through the decoder: RGB
        // rows one at a time, and a palette through libtiff's RGBA reader.
        ASSERT_TRUE(image.save(folder.filePath("stored-rgb.tif"), "tiff"));
        ASSERT_TRUE(image.convertToFormat(QImage::Format_Indexed8)
                        .save(folder.filePath("stored-palette.tif"), "tiff"));
    }
    const struct {
        int orientation;
        QSize upright;
        QPointF yellowAt; // as fractions of the upright size
        QPointF blueAt;
    } cases[] = {
        {1, {40, 20}, {0.25, 0.25}, {0.75, 0.75}},
        {2, {40, 20}, {0.75, 0.25}, {0.25, 0.75}},  // mirrored left to right
        {4, {40, 20}, {0.25, 0.75}, {0.75, 0.25}},  // mirrored top to bottom
        {3, {40, 20}, {0.75, 0.75}, {0.25, 0.25}},  // turned half round
        {6, {20, 40}, {0.75, 0.125}, {0.25, 0.75}}, // turned a quarter clockwise
        {8, {20, 40}, {0.25, 0.75}, {0.75, 0.125}}, // turned a quarter counter-clockwise
        {5, {20, 40}, {0.25, 0.25}, {0.75, 0.75}},  // transposed
        {7, {20, 40}, {0.75, 0.75}, {0.25, 0.25}},  // transversed
    };
    for (const auto& c : cases) {
        const QByteArray jpeg = withOrientation(stored, c.orientation);
        // The JPEG's EXIF block, past its marker, length and "Exif\0\0", in a WebP's chunk.
        const QString exif = folder.write(QStringLiteral("o%1.exif").arg(c.orientation),
                                          jpeg.mid(jpeg.indexOf("Exif") + 6, 26));
        const QString webp =
            folder.write(QStringLiteral("o%1.webp").arg(c.orientation),
                         withWebpExif(readAll(storedWebp), {40, 20}, readAll(exif)));
        QStringList tiffs;
        for (const char* kind : {"rgb", "palette"})
            tiffs.append(folder.write(
                QStringLiteral("o%1-%2.tif").arg(c.orientation).arg(kind),
                withTiffOrientation(
                    readAll(folder.filePath(QStringLiteral("stored-%1.tif").arg(kind))),
                    c.orientation)));
        for (const QString& file :
             QStringList{folder.write(QStringLiteral("o%1.jpg").arg(c.orientation), jpeg), webp} +
                 tiffs) {
            const auto picture = picture::readPictureHeader(file);
            ASSERT_TRUE(picture.has_value()) << c.orientation;
            EXPECT_EQ(picture->ownSize, c.upright)
                << file.toStdString() << " orientation " << c.orientation;

            // At its own size and scaled down, which takes another path through the decoder.
            for (const QSize size : {c.upright, c.upright / 2}) {
                const QImage image = picture::decodePicture(*picture, size);
                ASSERT_EQ(image.size(), size)
                    << file.toStdString() << " orientation " << c.orientation;
                const auto at = [&](QPointF f) {
                    return image.pixelColor(int(f.x() * size.width()), int(f.y() * size.height()));
                };
                EXPECT_TRUE(near(at(c.yellowAt), yellow))
                    << file.toStdString() << " orientation " << c.orientation << " at "
                    << size.width() << "x" << size.height() << ": " << describe(at(c.yellowAt));
                EXPECT_TRUE(near(at(c.blueAt), blue))
                    << file.toStdString() << " orientation " << c.orientation << " at "
                    << size.width() << "x" << size.height() << ": " << describe(at(c.blueAt));
            }
        }
    }
}

// Qt's reader shrinks a JPEG as it decodes, before it turns it: every pixel of a picture that
// is not square, each orientation, lands where the test's own turning puts it.
TEST(PictureLoader, TurnedJpegShrunkByQtsReaderLandsEveryPixel) {
    TestFolder folder;
    // Stored 64x32: cells of 4 pixels, blue and yellow, and the top-left 8x8 red.
    QImage stored(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            stored.setPixelColor(x, y, x < 8 && y < 8 ? red : (x / 4 + y / 4) % 2 ? yellow : blue);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(stored));
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const testsupport::Worst worst = testsupport::shrunkAgainstUpright(
            folder.write(QStringLiteral("o%1.jpg").arg(orientation),
                         withOrientation(jpeg, orientation)),
            stored, orientation);
        EXPECT_LE(worst.difference, 8)
            << "orientation " << orientation << " at " << worst.at.x() << "," << worst.at.y();
    }
}

#if !defined(_WIN32)
TEST(PictureLoader, NamesFromTheTestFileAreFoundAsWindowsFindsThem) {
    TestFolder folder;
    folder.writePicture("sub/pic.png", 20, 10);
    folder.writePicture("Both/A.png", 20, 10);
    folder.writePicture("Both/a.png", 30, 10);
    folder.writePicture("фото.jpg", 20, 10);
    folder.writePicture("Рисунки/кот.jpg", 20, 10);
    // Names Windows cannot give a file, which a Linux folder may hold all the same.
    folder.writePicture("space.png", 20, 10);
    ASSERT_TRUE(
        QFile::rename(folder.writePicture("tmp.png", 40, 10), folder.filePath("space.png ")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("dot."));
    folder.writePicture("dot/x.png", 20, 10);
    const QString dir = folder.path();
    const struct {
        QString dir;
        QString name;
        QString found;
    } cases[] = {
        {dir, QStringLiteral("\\sub\\Pic.PNG"), QStringLiteral("sub/pic.png")},
        {dir, QStringLiteral("SUB\\PIC.png"), QStringLiteral("sub/pic.png")},
        {dir, QStringLiteral("sub/pic.png"), QStringLiteral("sub/pic.png")},
        {dir, QStringLiteral("\\Sub\\\\pic.png"), QStringLiteral("sub/pic.png")},
        {dir + "/", QStringLiteral("\\sub\\Pic.PNG"), QStringLiteral("sub/pic.png")},
        // Where the exact name exists it wins over one in another case.
        {dir, QStringLiteral("\\both\\a.png"), QStringLiteral("Both/a.png")},
        {dir, QStringLiteral("\\both\\A.png"), QStringLiteral("Both/A.png")},
        // Trailing spaces and dots dropped from every component, as Windows does.
        {dir, QStringLiteral("\\фото.jpg "), QStringLiteral("фото.jpg")},
        {dir, QStringLiteral("\\фото.jpg. . "), QStringLiteral("фото.jpg")},
        {dir, QStringLiteral("\\Рисунки.\\кот.jpg"), QStringLiteral("Рисунки/кот.jpg")},
        {dir, QStringLiteral("\\Рисунки  \\кот.jpg."), QStringLiteral("Рисунки/кот.jpg")},
        {dir, QStringLiteral("\\РИСУНКИ.\\КОТ.JPG "), QStringLiteral("Рисунки/кот.jpg")},
        {dir, QStringLiteral("\\.\\Рисунки.\\..\\фото.jpg "),
         QStringLiteral("./Рисунки/../фото.jpg")},
        // ... but only where the name as written is not found.
        {dir, QStringLiteral("\\space.png "), QStringLiteral("space.png ")},
        {dir, QStringLiteral("\\SPACE.PNG "), QStringLiteral("space.png ")},
        {dir, QStringLiteral("\\space.png"), QStringLiteral("space.png")},
        // "dot." exists but holds no x.png; "dot" does.
        {dir, QStringLiteral("\\dot.\\x.png"), QStringLiteral("dot/x.png")},
        // Leading spaces are part of the name on Windows too.
        {dir, QStringLiteral("\\ фото.jpg"), QStringLiteral(" фото.jpg")},
        // Nothing matches: the name as given, which then does not load.
        {dir, QStringLiteral("\\sub\\none.png"), QStringLiteral("sub/none.png")},
        {dir, QStringLiteral("\\sub\\none.png "), QStringLiteral("sub/none.png ")},
    };
    for (const auto& c : cases) {
        const QString path = picture::picturePath(c.dir, c.name);
        EXPECT_EQ(path, dir + "/" + c.found) << c.name.toStdString();
        EXPECT_EQ(picture::readPictureHeader(path).has_value(), QFile::exists(path))
            << c.name.toStdString();
    }
    EXPECT_EQ(picture::readPictureHeader(picture::picturePath(dir, "\\BOTH\\a.png"))->ownSize,
              QSize(30, 10));
    EXPECT_EQ(picture::readPictureHeader(picture::picturePath(dir, "\\space.png "))->ownSize,
              QSize(40, 10));
}
#endif

#if defined(_WIN32)
// The name is only joined to the folder; Windows itself finds it regardless of letter case,
// of the trailing spaces and dots of its last component and of one trailing dot of a folder's.
TEST(PictureLoader, NamesFromTheTestFileAreJoinedAndWindowsFindsThem) {
    TestFolder folder;
    folder.writePicture("sub/pic.png", 20, 10);
    folder.writePicture("фото.jpg", 30, 10);
    folder.writePicture("Рисунки/кот.jpg", 40, 10);
    const QString dir = folder.path();
    const struct {
        QString dir;
        QString name;
        QString joined;
        QSize found; // invalid where nothing is
    } cases[] = {
        {dir, QStringLiteral("\\sub\\Pic.PNG"), QStringLiteral("sub/Pic.PNG"), {20, 10}},
        {dir, QStringLiteral("SUB\\PIC.png"), QStringLiteral("SUB/PIC.png"), {20, 10}},
        {dir, QStringLiteral("sub/pic.png"), QStringLiteral("sub/pic.png"), {20, 10}},
        {dir, QStringLiteral("\\Sub\\\\pic.png"), QStringLiteral("Sub/pic.png"), {20, 10}},
        {dir + "/", QStringLiteral("\\sub\\Pic.PNG"), QStringLiteral("sub/Pic.PNG"), {20, 10}},
        {dir, QStringLiteral("\\ФОТО.jpg "), QStringLiteral("ФОТО.jpg "), {30, 10}},
        {dir, QStringLiteral("\\фото.jpg. . "), QStringLiteral("фото.jpg. . "), {30, 10}},
        {dir,
         QStringLiteral("\\РИСУНКИ.\\КОТ.JPG "),
         QStringLiteral("РИСУНКИ./КОТ.JPG "),
         {40, 10}},
        {dir,
         QStringLiteral("\\.\\Рисунки.\\..\\фото.jpg "),
         QStringLiteral("./Рисунки./../фото.jpg "),
         {30, 10}},
        {dir, QStringLiteral("\\ фото.jpg"), QStringLiteral(" фото.jpg"), {}},
        {dir, QStringLiteral("\\sub\\none.png"), QStringLiteral("sub/none.png"), {}},
    };
    for (const auto& c : cases) {
        const QString path = picture::picturePath(c.dir, c.name);
        EXPECT_EQ(path, dir + "/" + c.joined) << c.name.toStdString();
        const auto header = picture::readPictureHeader(path);
        EXPECT_EQ(header ? header->ownSize : QSize(), c.found) << c.name.toStdString();
    }
}
#endif

TEST(PictureLoader, WhatIsNoPictureIsRefusedAndTheOldPictureKept) {
    TestFolder folder;
    const testsupport::Fifo fifo(folder, "fifo.png");
    const QByteArray png = readAll(folder.writePicture("whole.png", 37, 23));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dir.png")));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing file", folder.filePath("missing.png")},
        {"directory", folder.filePath("dir.png")},
        {"text named .png", folder.write("text.png", "Это не картинка\r\n")},
        {"zero bytes", folder.write("empty.png", QByteArray())},
        {"PNG signature only", folder.write("signature.png", png.left(8))},
        {"a picture of no size", folder.write("zero.svg", svg(0, 0))},
        {"FIFO, which must not block", fifo.path()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(picture::readPictureHeader(c.path).has_value()) << c.name;

        forms::Window window(QStringLiteral("W"), 6330, 5925);
        window.setScaleMode(forms::ScaleMode::Pixel);
        forms::Image image(window, QStringLiteral("Image1"));
        ASSERT_TRUE(image.loadPicture(folder.filePath("whole.png")));
        EXPECT_FALSE(image.loadPicture(c.path)) << c.name;
        EXPECT_EQ(QSize(image.width(), image.height()), QSize(37, 23)) << c.name;
        image.setVisible(true);
        EXPECT_TRUE(image.visible()) << c.name;
        EXPECT_EQ(qobject_cast<QLabel*>(image.widget())->pixmap().size(), QSize(37, 23)) << c.name;
    }
}
