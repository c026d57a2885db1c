// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from anywhere, cut short, corrupt, claiming a huge size, or no file at all: the
// question is shown all the same, its answers under the text when the picture cannot be.

#include "costlypictures.h"
#include "runningtest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

// GIF89a, 24x16, 8 colours, one frame.
const unsigned char gifBytes[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x18, 0x00, 0x10, 0x00, 0xf1, 0x00, 0x00, 0xe6, 0x00,
    0x1a, 0xa2, 0x00, 0x5d, 0x5d, 0x00, 0xa2, 0x1a, 0x00, 0xe6, 0x21, 0xf9, 0x04, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x10, 0x00, 0x00, 0x02, 0x47,
    0x84, 0x8f, 0xa9, 0xcb, 0xed, 0xbf, 0xc2, 0x91, 0x12, 0xd4, 0x6a, 0x30, 0x0d, 0x9b, 0x5a,
    0xfe, 0x81, 0x22, 0x47, 0x96, 0xe6, 0x89, 0xa6, 0x2a, 0x2a, 0x90, 0xad, 0x1b, 0xbc, 0x5c,
    0x2b, 0xd3, 0x82, 0x7d, 0xd3, 0x71, 0x1e, 0xef, 0xf9, 0x0f, 0x0c, 0x0a, 0x87, 0x44, 0xe1,
    0x20, 0x77, 0xfc, 0x25, 0x93, 0x37, 0xe6, 0x52, 0x30, 0x88, 0x42, 0x8f, 0x51, 0x6a, 0x75,
    0x3a, 0xad, 0x6a, 0xb7, 0xdc, 0xae, 0xf7, 0x0b, 0x0e, 0x7f, 0x0b, 0x00, 0x3b};
// Offset in gifBytes of the image descriptor, whose width and height begin 5 bytes on and which is
// followed, 10 bytes on, by the LZW code size. hugeGif and a spoiled case below patch the file
// through it.
constexpr int gifImageDescriptor = 33;

// The length is passed because the bytes contain zeros, at which a conversion from a C string
// would stop.
QByteArray gif() { return QByteArray(reinterpret_cast<const char*>(gifBytes), sizeof gifBytes); }

// A sound picture in format, with some detail so that its data is not trivially short; at
// quality 100 a WebP is lossless, compression 1 makes a TIFF's strips LZW.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xff));
    return image;
}

QByteArray encoded(const char* format, int width = 240, int height = 160, int quality = -1,
                   int compression = -1) {
    const QImage image = gradient(width, height);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a test picture");
    return bytes;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Keeps the three low bytes, so v has to be below 2^24.
QByteArray le24(quint32 v) { return le32(v).left(3); }

// The size field counts the data alone, while data of odd length is followed by a zero to keep the
// next chunk on an even offset. Three bytes of data give a size of 3 and a chunk of 12 bytes.
QByteArray riffChunk(const QByteArray& type, const QByteArray& data) {
    return type + le32(quint32(data.size())) + data + QByteArray(data.size() & 1, '\0');
}

// The bitstream chunk (VP8 or VP8L, with its header) of a simple WebP file.
QByteArray webpBitstream(const QByteArray& webp) { return webp.mid(12); }

// An animation of two frames, each the given bitstream chunk over the whole canvas.
QByteArray animatedWebp(const QByteArray& frame, int width, int height) {
    // The frame's header in an ANMF chunk: its offset 0, 0, its size stored less one, so 240 is
    // written as 239, then 100 ms of duration and a byte of flags.
    const QByteArray place = le24(0) + le24(0) + le24(quint32(width - 1)) +
                             le24(quint32(height - 1)) + le24(100) + QByteArray(1, '\0');
    // The byte 02 in VP8X is the flag for animation, which tells a reader to look for frames. ANIM
    // holds a background colour and a loop count, both zero here.
    const QByteArray body =
        "WEBP" +
        riffChunk("VP8X", QByteArray(1, '\x02') + QByteArray(3, '\0') + le24(quint32(width - 1)) +
                              le24(quint32(height - 1))) +
        riffChunk("ANIM", QByteArray(6, '\0')) + riffChunk("ANMF", place + frame) +
        riffChunk("ANMF", place + frame);
    // The RIFF size covers what follows it, so the "WEBP" tag counts and the 8 bytes in front do
    // not.
    return "RIFF" + le32(quint32(body.size())) + body;
}

// An 8-bit run-length encoded BMP of two colours in stripes, bottom-up.
QByteArray runLengthBmp(int width, int height) {
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        // A run is a count and a palette index. A row of 240 pixels takes four runs of 50 and one
        // of 40, with the indexes 0, 1, 0, 1, 0.
        for (int x = 0; x < width; x += 50)
            data +=
                QByteArray(1, char(std::min(50, width - x))) + QByteArray(1, char((x / 50) & 1));
        data += QByteArray(2, '\0'); // end of line
    }
    data += QByteArray("\x00\x01", 2); // end of bitmap
    const QByteArray palette = QByteArray::fromHex("c8501e00"
                                                   "1ec8e600");
    // File header, info header and palette: 14 + 40 + 8 puts the pixel data at byte 62.
    const int offBits = 14 + 40 + int(palette.size());
    // One plane, 8 bits a pixel, then 1 for run-length encoding. The count of 2 colours matters,
    // since 0 there would announce a full palette of 256 entries.
    QByteArray info = le32(40) + le32(quint32(width)) + le32(quint32(height)) +
                      QByteArray("\x01\x00\x08\x00", 4) + le32(1) + le32(quint32(data.size())) +
                      le32(2835) + le32(2835) + le32(2) + le32(0);
    return "BM" + le32(quint32(offBits + data.size())) + le32(0) + le32(quint32(offBits)) + info +
           palette + data;
}

QByteArray svgPicture() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"160\">"
           "<rect width=\"240\" height=\"160\" fill=\"#285ac8\"/>"
           "<circle cx=\"60\" cy=\"50\" r=\"40\" fill=\"#e6c81e\"/></svg>\n";
}

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

using testsupport::pngChunk;

// A PNG with a sound header that claims width x height over a few bytes of pixels.
QByteArray hugePng(quint32 width, quint32 height) {
    const QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray::fromHex("789c63000000010001")) + pngChunk("IEND", {});
}

// A JPEG whose frame header claims width x height.
QByteArray hugeJpeg(quint16 width, quint16 height) {
    QByteArray jpeg = encoded("jpg");
    // FF C0 opens the baseline frame header. Behind it come two bytes of length and one of
    // precision, so the height is at 5 and the width, second in JPEG, at 7.
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0)
        throw std::runtime_error("no baseline frame header");
    qToBigEndian(height, jpeg.data() + sof + 5);
    qToBigEndian(width, jpeg.data() + sof + 7);
    return jpeg;
}

QByteArray hugeGif(quint16 width, quint16 height) {
    QByteArray bytes = gif();
    // A GIF states its size twice, for the whole screen at byte 6 and for the frame in its
    // descriptor. Both are changed, so the frame still fills the screen it claims.
    for (const qsizetype at : {qsizetype(6), qsizetype(gifImageDescriptor + 5)}) {
        qToLittleEndian(width, bytes.data() + at);
        qToLittleEndian(height, bytes.data() + at + 2);
    }
    return bytes;
}

QByteArray hugeBmp(qint32 width, qint32 height) {
    QByteArray bmp = encoded("bmp");
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    return bmp;
}

QByteArray cut(const QByteArray& bytes, double part) {
    return bytes.left(static_cast<qsizetype>(bytes.size() * part));
}

// bytes with the count bytes from at overwritten by value.
QByteArray spoiled(QByteArray bytes, qsizetype at, qsizetype count, char value) {
    // bytes is a copy, so the sound picture stays usable for other cases. A range that runs past
    // the end is cut off there.
    for (qsizetype i = at; i < at + count && i < bytes.size(); ++i)
        bytes[i] = value;
    return bytes;
}

// The backslash line names the question's picture. The answers are А with 1 and Б with 2 behind
// it, and expectQuestionShown chooses Б to get the 2 points it expects.
QString testWithPicture(const QString& name) {
    return QStringLiteral("Тест\n.\n.\nВопрос\n\\") + name + QStringLiteral("\nА\n,1\nБ\n.2\n");
}

// The first question is shown, its two answers in place; true when the picture is too.
void expectQuestionShown(RunningTest& run, const char* name, bool withPicture) {
    Form1& form = run.form();
    // A refused picture must not raise a report either; the question simply goes without it.
    EXPECT_TRUE(run.reports().isEmpty()) << name << ": " << run.reports().join("|").toStdString();
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1")) << name;
    EXPECT_EQ(form.Label1.caption(), QStringLiteral("Вопрос ")) << name;
    EXPECT_TRUE(form.Option1.visible() && form.Option2.visible()) << name;
    EXPECT_EQ(form.Option1.caption(), QStringLiteral("А ")) << name;
    EXPECT_EQ(form.Image1.visible(), withPicture) << name;
    EXPECT_EQ(form.Image1.tag(), withPicture ? QStringLiteral("1") : QStringLiteral("0")) << name;
    // The answers follow the lowest thing shown above them. Hiding the picture but still keeping
    // its room would put Option1 too low and fail here.
    const int under = withPicture ? form.Image1.top() + form.Image1.height()
                                  : form.Label1.top() + form.Label1.height();
    EXPECT_EQ(form.Option1.top(), under + 7) << name;
    if (withPicture) {
        const QPixmap pixmap = qobject_cast<QLabel*>(form.Image1.widget())->pixmap();
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(),
                  QSize(form.Image1.width(), form.Image1.height()))
            << name;
    }
    // The run goes on to its end.
    run.choose(2);
    run.clickOk();
    EXPECT_EQ(form.sumPoints, 2) << name;
    EXPECT_EQ(form.Command1.tag(), QStringLiteral("2")) << name;
}

// A test whose first question names picture, in a folder that make fills, run through that
// question with the picture shown or not.
void expectFirstQuestion(const char* name, const QString& picture,
                         const std::function<void(const TestFolder&)>& make, bool withPicture) {
    // make runs after the test file is written, so it only has to deal with what lies under the
    // picture's name.
    RunningTest run([&](const TestFolder& folder) {
        folder.writeTest(testWithPicture(picture));
        make(folder);
    });
    // ASSERT leaves this function alone, so the loops that call it go on to their next case.
    ASSERT_TRUE(run.started()) << name;
    run.clickOk();
    expectQuestionShown(run, name, withPicture);
}

} // namespace

TEST(HostilePictures, BrokenOrHugePicturesLeaveTheQuestionWithoutThem) {
    const QByteArray png = encoded("png");
    const QByteArray jpeg = encoded("jpg");
    const QByteArray bmp = encoded("bmp");
    const QByteArray gif89 = gif();
    const qsizetype idat = png.indexOf("IDAT");
    const qsizetype dht = jpeg.indexOf("\xff\xc4");
    // 241 pixels of 3 bytes: each row is padded by a byte to a multiple of 4.
    const QByteArray oddBmp = encoded("bmp", 241, 160);
    const QByteArray rleBmp = runLengthBmp(240, 160);
    const QByteArray tiff = encoded("tif", 240, 160, -1, 1);
    const QByteArray webp = encoded("webp", 240, 160, 90);
    const QByteArray lossless = encoded("webp", 240, 160, 100);
    const QByteArray frame = webpBitstream(webp);
    // The first frame's bitstream cut, its chunks' sizes made to fit: only libwebp can tell.
    const QByteArray cutFrame =
        "VP8 " + le32(quint32(frame.size() / 2 - 8)) + frame.mid(8, frame.size() / 2 - 8);
    const QByteArray ico = encoded("ico", 64, 48);
    const QByteArray interlaced = testsupport::interlacedPng(gradient(240, 160));
    const qsizetype interlacedData = interlaced.indexOf("IDAT");
    const QByteArray svg = svgPicture();
    // Whole, each of them is shown: the broken ones below are refused for their fault alone.
    const struct {
        const char* file;
        QByteArray bytes;
    } whole[] = {
        {"p.png", png},
        {"p.png", interlaced},
        {"p.jpg", jpeg},
        {"p.bmp", bmp},
        {"p.bmp", oddBmp},
        {"p.bmp", rleBmp},
        {"p.gif", gif89},
        {"p.tif", tiff},
        {"p.webp", webp},
        {"p.webp", lossless},
        {"p.webp", animatedWebp(frame, 240, 160)},
        {"p.ico", ico},
        {"p.ppm", encoded("ppm")},
        {"p.pgm", encoded("pgm")},
        {"p.xbm", encoded("xbm")},
        {"p.xpm", encoded("xpm")},
        {"p.wbmp", encoded("wbmp")},
        {"p.svg", svg},
    };
    for (const auto& w : whole)
        expectFirstQuestion(
            w.file, w.file, [&](const TestFolder& f) { f.write(w.file, w.bytes); }, true);

    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
    } cases[] = {
        {"PNG cut in half", "p.png", cut(png, 0.5)},
        {"PNG with spoiled pixel data", "p.png", spoiled(png, idat + 12, 16, '\x55')},
        {"PNG with a spoiled header", "p.png", spoiled(png, 12, 4, 'X')},
        {"PNG claiming 50000 x 50000", "p.png", hugePng(50000, 50000)},
        {"interlaced PNG cut in half", "p.png", cut(interlaced, 0.5)},
        {"interlaced PNG with spoiled pixel data", "p.png",
         spoiled(interlaced, interlacedData + 40, 16, '\x55')},
        {"JPEG cut after its headers", "p.jpg", jpeg.left(jpeg.indexOf("\xff\xda") + 4)},
        {"JPEG with a spoiled Huffman table", "p.jpg", spoiled(jpeg, dht + 4, 1, '\x7f')},
        {"JPEG claiming 50000 x 50000", "p.jpg", hugeJpeg(50000, 50000)},
        {"GIF with an impossible code size", "p.gif",
         spoiled(gif89, gifImageDescriptor + 10, 1, '\x0f')},
        {"GIF claiming 50000 x 50000", "p.gif", hugeGif(50000, 50000)},
        {"BMP cut inside its header", "p.bmp", bmp.left(30)},
        {"BMP with an impossible bit depth", "p.bmp", spoiled(bmp, 28, 1, '\x07')},
        {"BMP claiming 50000 x 50000", "p.bmp", hugeBmp(50000, 50000)},
        // Qt's readers of these three hand over what a file cut short holds, the rest
        // filled in; the loader takes such a picture for a broken one.
        {"JPEG cut in half", "p.jpg", cut(jpeg, 0.5)},
        {"JPEG with spoiled scan data", "p.jpg",
         spoiled(jpeg, jpeg.indexOf("\xff\xda") + 40, 64, '\x55')},
        {"GIF cut in half", "p.gif", cut(gif89, 0.5)},
        {"GIF cut before its image data ends", "p.gif", gif89.left(gif89.size() - 2)},
        {"BMP cut in half", "p.bmp", cut(bmp, 0.5)},
        {"BMP cut by one byte", "p.bmp", bmp.left(bmp.size() - 1)},
        {"BMP with padded rows, cut by one byte", "p.bmp", oddBmp.left(oddBmp.size() - 1)},
        {"BMP run-length encoded, cut in half", "p.bmp", cut(rleBmp, 0.5)},
        {"BMP run-length encoded, its runs cut before the end", "p.bmp",
         rleBmp.left(rleBmp.size() / 2) + rleBmp.right(2)},
        {"TIFF cut in half", "p.tif", cut(tiff, 0.5)},
        {"TIFF cut by one byte", "p.tif", tiff.left(tiff.size() - 1)},
        {"TIFF with spoiled LZW data", "p.tif", spoiled(tiff, 200, 64, '\xff')},
        {"WebP cut in half", "p.webp", cut(webp, 0.5)},
        {"WebP cut by one byte", "p.webp", webp.left(webp.size() - 1)},
        {"WebP with a spoiled frame header", "p.webp", spoiled(webp, 23, 3, '\x55')},
        {"lossless WebP cut in half", "p.webp", cut(lossless, 0.5)},
        {"lossless WebP with spoiled data", "p.webp", spoiled(lossless, 25, 32, '\xff')},
        {"animated WebP cut in half", "p.webp", cut(animatedWebp(frame, 240, 160), 0.5)},
        {"animated WebP whose first frame is cut short", "p.webp",
         animatedWebp(cutFrame, 240, 160)},
        {"ICO cut in half", "p.ico", cut(ico, 0.5)},
        {"PPM cut in half", "p.ppm", cut(encoded("ppm"), 0.5)},
        {"PGM cut by one byte", "p.pgm", encoded("pgm").chopped(1)},
        {"XBM cut in half", "p.xbm", cut(encoded("xbm"), 0.5)},
        {"XBM cut before its closing brace", "p.xbm", encoded("xbm").chopped(4)},
        {"XPM cut in half", "p.xpm", cut(encoded("xpm"), 0.5)},
        {"WBMP cut in half", "p.wbmp", cut(encoded("wbmp"), 0.5)},
        {"SVG cut in half", "p.svg", cut(svg, 0.5)},
        // Beyond what the loader lets a decoder hold, from the header alone.
        {"progressive JPEG of 16000 x 16000", "p.jpg",
         testsupport::jpegClaiming(16000, 16000, testsupport::JpegScans::Progressive)},
        {"SVGZ of 9 MiB of text", "p.svgz",
         testsupport::gzipped(testsupport::svgOver(240, 160, QString(9 << 20, QLatin1Char(' '))))},
        {"zero bytes", "p.png", QByteArray()},
        {"text under a picture's name", "p.jpg", QByteArray("not a picture\r\n")},
    };
    for (const auto& c : cases)
        expectFirstQuestion(
            c.name, c.file, [&](const TestFolder& f) { f.write(c.file, c.bytes); }, false);
}

#if !defined(_WIN32)
TEST(HostilePictures, WhatIsNoRegularFileUnderThePicturesNameIsNotOpened) {
    const struct {
        const char* name;
        std::function<void(const TestFolder&)> make;
    } cases[] = {
        {"a folder", [](const TestFolder& f) { QDir(f.path()).mkdir("p.png"); }},
        {"a FIFO nobody writes to",
         [](const TestFolder& f) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.filePath("p.png")).constData(), 0600), 0);
         }},
        {"a device",
         [](const TestFolder& f) { ASSERT_TRUE(QFile::link("/dev/zero", f.filePath("p.png"))); }},
        {"a link to nothing",
         [](const TestFolder& f) {
             ASSERT_TRUE(QFile::link(f.filePath("gone.png"), f.filePath("p.png")));
         }},
    };
    for (const auto& c : cases)
        expectFirstQuestion(c.name, QStringLiteral("p.png"), c.make, false);
}
#endif

#if defined(_WIN32)
// Windows finds a device under its name in every folder, with any suffix: such a picture is
// never read, and a folder under the picture's name is no picture either.
TEST(HostilePictures, ADeviceOrAFolderUnderThePicturesNameIsNotOpened) {
    const auto nothing = [](const TestFolder&) {};
    expectFirstQuestion("the NUL device", QStringLiteral("NUL"), nothing, false);
    expectFirstQuestion("the console, with a suffix", QStringLiteral("con.png"), nothing, false);
    expectFirstQuestion(
        "a folder", QStringLiteral("p.png"),
        [](const TestFolder& f) { QDir(f.path()).mkdir("p.png"); }, false);
}
#endif

// Qt's SVG plugin would open the FIFO and wait there for a writer, the window frozen.
TEST(HostilePictures, AnSvgNamingAFifoIsShownWithoutIt) {
    std::optional<testsupport::Fifo> fifo;
    expectFirstQuestion(
        "an SVG naming a FIFO", QStringLiteral("p.svg"),
        [&fifo](const TestFolder& f) {
            fifo.emplace(f, QStringLiteral("fifo"));
            f.write("p.svg", testsupport::svgOver(
                                 240, 160, testsupport::svgImage(0, 0, 100, 100, fifo->path())));
        },
        true);
}
