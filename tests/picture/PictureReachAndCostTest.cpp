// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture may reach and what it may cost: an SVG is drawn from its own bytes, never
// from a file it names, and a picture whose decoding would hold more than the loader's limit
// is refused from its header, with the reason the checker reports.

#include "costlypictures.h"
#include "picture/description.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using testsupport::describe;
using testsupport::JpegScans;
using testsupport::near;
using testsupport::TestFolder;

namespace {

const QColor blue = testsupport::pictureBlue;
const QColor yellow = testsupport::pictureYellow;
const QColor red(255, 0, 0);

// The loader's limit set to megabytes while it lives, so that pictures at the limit are small.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : m_previous(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_previous); }

private:
    int m_previous;
};

QString dataUri(const char* type, const QByteArray& bytes) {
    return QStringLiteral("data:%1;base64,%2")
        .arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
}

// png with a text chunk, after its header or after its pixels, that claims a length past the
// file's end; libpng would allocate it whole.
QByteArray claimingPastItsEnd(QByteArray png, bool afterPixels) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(0x70000000), chunk.data());
    chunk += QByteArray("tEXtComment") + '\0' + "text";
    return png.insert(afterPixels ? png.size() - 12 : 8 + 25, chunk);
}

// The reason readPictureHeader gives for path; empty when it takes the picture.
QString refusal(const QString& path) {
    QString reason;
    return picture::readPictureHeader(path, &reason) ? QString() : reason;
}

} // namespace

// A red picture lies where each SVG points, outside it; the SVG is blue under its 20x20 corner,
// so that the corner shows blue unless the named file was drawn.
TEST(PictureReach, SvgIsDrawnFromItsOwnBytesAndNamesNothingOutside) {
    TestFolder folder;
    QImage redImage(16, 16, QImage::Format_RGB32);
    redImage.fill(red);
    ASSERT_TRUE(redImage.save(folder.filePath("red.png")));
    const QString red = folder.filePath("red.png");
    folder.write("red.css", "rect { fill: #ff0000 }\n");
    const testsupport::Fifo fifo(folder, "fifo.png");
    const QString corner = QStringLiteral("<rect width=\"20\" height=\"20\" fill=\"#e6c81e\"/>");
    const QByteArray yellowPng = testsupport::flatPng(8, 8);
    // An SVG inside the SVG that names the red picture itself.
    const QByteArray inner =
        testsupport::svgOver(20, 20, corner + testsupport::svgImage(0, 0, 20, 20, red));
    const QByteArray absolute =
        testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 20, 20, red));
    const struct {
        const char* name;
        QByteArray bytes;
        QColor corner;
    } cases[] = {
        {"an absolute name", absolute, blue},
        {"a name beside the SVG",
         testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 20, 20, "red.png")), blue},
        {"a file URL",
         testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 20, 20, "file://" + red)), blue},
        {"a FIFO, which must not block",
         testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 20, 20, fifo.path())), blue},
        {"a name made by an entity",
         "<!DOCTYPE svg [<!ENTITY n \"" + red.toUtf8() + "\">]>" +
             testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 20, 20, "&n;")),
         blue},
        {"a style sheet named by an instruction",
         "<?xml-stylesheet type=\"text/css\" href=\"" + folder.filePath("red.css").toUtf8() +
             "\"?>" + testsupport::svgOver(40, 40, {}),
         blue},
        {"an SVG inside that names the file",
         testsupport::svgOver(40, 40,
                              testsupport::svgImage(0, 0, 20, 20, dataUri("image/svg+xml", inner))),
         yellow},
        {"compressed, an absolute name", testsupport::gzipped(absolute), blue},
        {"in UTF-16, an absolute name",
         QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(absolute).utf16()),
                    QString::fromUtf8(absolute).size() * 2)
             .prepend("\xff\xfe"),
         blue},
        // The SVG's own bytes are drawn: a picture in a data: URI, a reference into itself.
        {"a picture of its own",
         testsupport::svgOver(40, 40,
                              testsupport::svgImage(0, 0, 20, 20, dataUri("image/png", yellowPng))),
         yellow},
        {"compressed, a picture of its own",
         testsupport::gzipped(testsupport::svgOver(
             40, 40, testsupport::svgImage(0, 0, 20, 20, dataUri("image/png", yellowPng)))),
         yellow},
        {"a use of its own element",
         testsupport::svgOver(
             40, 40,
             "<defs><rect id=\"c\" width=\"20\" height=\"20\" fill=\"#e6c81e\"/></defs>"
             "<use xlink:href=\"#c\"/>"),
         yellow},
    };
    for (const auto& c : cases) {
        const QString path = folder.write("p.svg", c.bytes);
        const auto header = picture::readPictureHeader(path);
        ASSERT_TRUE(header.has_value()) << c.name;
        EXPECT_EQ(header->ownSize, QSize(40, 40)) << c.name;
        const QImage image = picture::decodePicture(*header, QSize(40, 40));
        ASSERT_EQ(image.size(), QSize(40, 40)) << c.name;
        EXPECT_TRUE(near(image.pixelColor(10, 10), c.corner))
            << c.name << ": " << describe(image.pixelColor(10, 10));
        EXPECT_TRUE(near(image.pixelColor(30, 30), blue))
            << c.name << ": " << describe(image.pixelColor(30, 30));
    }
}

// The checker decodes each picture small; what the header claims decides the cost.
TEST(PictureCost, PicturesBeyondTheLoadersLimitAreRefusedFromTheirHeaders) {
    ASSERT_EQ(QImageReader::allocationLimit(), 128);
    // 128 MiB: 33 554 432 pixels of four bytes; a 4:4:4 JPEG of several scans holds 384 bytes
    // of coefficients for each block of 8x8 pixels, 349 525 of them at most (775 x 451).
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        QString reason; // empty: the header is taken
    } cases[] = {
        {"progressive JPEG at the limit",
         "p.jpg",
         testsupport::jpegClaiming(6200, 3608, JpegScans::Progressive),
         {}},
        {"progressive JPEG a column of blocks beyond", "p.jpg",
         testsupport::jpegClaiming(6201, 3608, JpegScans::Progressive),
         "картинка JPEG 6201×3608 в несколько проходов слишком велика: её декодер занял бы 129 "
         "МиБ"},
        {"progressive JPEG a row of blocks beyond", "p.jpg",
         testsupport::jpegClaiming(6200, 3609, JpegScans::Progressive),
         "картинка JPEG 6200×3609 в несколько проходов слишком велика: её декодер занял бы 129 "
         "МиБ"},
        {"JPEG whose first scan holds one component", "p.jpg",
         testsupport::jpegClaiming(6201, 3608, JpegScans::OneComponentFirst),
         "картинка JPEG 6201×3608 в несколько проходов слишком велика: её декодер занял бы 129 "
         "МиБ"},
        // One scan of all components: libjpeg holds a few rows of blocks.
        {"baseline JPEG of one scan",
         "p.jpg",
         testsupport::jpegClaiming(6201, 3608, JpegScans::Interleaved),
         {}},
        // Chroma of a quarter of the pixels: 3 bytes of coefficients a pixel.
        {"progressive 4:2:0 JPEG at the pixel limit",
         "p.jpg",
         testsupport::jpegClaiming(8192, 4096, JpegScans::Progressive, true),
         {}},
        {"baseline JPEG beyond the pixel limit", "p.jpg",
         testsupport::jpegClaiming(8192, 4097, JpegScans::Interleaved, true),
         "картинка 8192×4097 слишком велика"},
        // Qt's PNG reader decodes into the shown size, in time that goes by the own size.
        {"PNG at the pixel limit", "p.png", testsupport::pngClaiming(8192, 4096), {}},
        {"PNG beyond the pixel limit", "p.png", testsupport::pngClaiming(4096, 8193),
         "картинка 4096×8193 слишком велика"},
        {"SVG at the pixel limit", "p.svg", testsupport::svgOver(8192, 4096, {}), {}},
        {"SVG beyond the pixel limit", "p.svg", testsupport::svgOver(8193, 4096, {}),
         "картинка 8193×4096 слишком велика"},
        // Beyond two limits, refused by the one judged first.
        {"progressive JPEG beyond the pixel limit too", "p.jpg",
         testsupport::jpegClaiming(8193, 4096, JpegScans::Progressive),
         "картинка JPEG 8193×4096 в несколько проходов слишком велика: её декодер занял бы 193 "
         "МиБ"},
        {"PNG beyond the pixel limit whose text chunk runs past the file", "p.png",
         claimingPastItsEnd(testsupport::pngClaiming(4096, 8193), false), "картинка повреждена"},
    };
    TestFolder folder;
    for (const auto& c : cases)
        EXPECT_EQ(refusal(folder.write(c.file, c.bytes)), c.reason) << c.name;
}

TEST(PictureCost, AnSvgsTextAndPicturesAreBoundByTheLimit) {
    // 1 MiB: 64 KiB of text, 262 144 pixels.
    const AllocationLimit limit(1);
    TestFolder folder;
    const auto ofLength = [](qsizetype length) {
        QByteArray svg = testsupport::svgOver(40, 40, {});
        return svg.insert(svg.indexOf("<rect"), QByteArray(length - svg.size(), ' '));
    };
    const QByteArray whole = testsupport::gzipped(ofLength(65536));
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"text at the limit", "p.svg", ofLength(65536), {}},
        {"text beyond", "p.svg", ofLength(65537), "текст картинки SVG длиннее 64 КиБ"},
        {"broken markup beyond", "p.svg", "<svg>\n<rect></svg>" + QByteArray(65536, ' '),
         "текст картинки SVG длиннее 64 КиБ"},
        {"compressed text at the limit", "p.svgz", whole, {}},
        {"compressed text beyond", "p.svgz", testsupport::gzipped(ofLength(65537)),
         "текст картинки SVG длиннее 64 КиБ"},
        {"compressed text cut short", "p.svgz", whole.left(whole.size() - 9),
         "сжатый файл SVG повреждён или обрезан"},
        {"a size beyond", "p.svg", testsupport::svgOver(512, 513, {}),
         "картинка 512×513 слишком велика"},
        {"markup that is no SVG", "p.svg", "<svg>\n<rect></svg>",
         "картинка SVG повреждена (строка 2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(folder.write(c.file, c.bytes)), c.reason) << c.name;

    // Qt's plugin holds each picture inside whole: those that would pass the limit together
    // are left out, from the first that would.
    const QString half = dataUri("image/png", testsupport::flatPng(256, 512));
    const QString tooLarge = dataUri("image/png", testsupport::flatPng(513, 512));
    const struct {
        const char* name;
        QString body;
        bool drawn[3];
    } embedded[] = {
        {"two halves of the limit",
         testsupport::svgImage(0, 0, 20, 20, half) + testsupport::svgImage(20, 0, 20, 20, half),
         {true, true, false}},
        {"three halves",
         testsupport::svgImage(0, 0, 20, 20, half) + testsupport::svgImage(20, 0, 20, 20, half) +
             testsupport::svgImage(40, 0, 20, 20, half),
         {true, true, false}},
        {"one beyond, then one within",
         testsupport::svgImage(0, 0, 20, 20, tooLarge) + testsupport::svgImage(20, 0, 20, 20, half),
         {false, true, false}},
        // Left out before Qt's readers take its header: libpng would allocate 1.8 GB.
        {"a PNG whose text chunk runs past its data, then one within",
         testsupport::svgImage(
             0, 0, 20, 20,
             dataUri("image/png", claimingPastItsEnd(testsupport::flatPng(8, 8), false))) +
             testsupport::svgImage(20, 0, 20, 20, half),
         {false, true, false}},
        {"a PNG whose chunk after its pixels runs past its data",
         testsupport::svgImage(
             0, 0, 20, 20,
             dataUri("image/png", claimingPastItsEnd(testsupport::flatPng(8, 8), true))),
         {false, false, false}},
    };
    for (const auto& e : embedded) {
        const auto header =
            picture::readPictureHeader(folder.write("p.svg", testsupport::svgOver(60, 20, e.body)));
        ASSERT_TRUE(header.has_value()) << e.name;
        const QImage image = picture::decodePicture(*header, QSize(60, 20));
        ASSERT_EQ(image.size(), QSize(60, 20)) << e.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near(image.pixelColor(20 * i + 10, 10), e.drawn[i] ? yellow : blue))
                << e.name << ", picture " << i << ": "
                << describe(image.pixelColor(20 * i + 10, 10));
    }
}

// An SVG may hold an SVG that holds a picture, each drawn anew by Qt's plugin: three data:
// URLs deep are drawn, a fourth is left out.
TEST(PictureReach, PicturesInsidePicturesAreDrawnThreeDeep) {
    TestFolder folder;
    for (const int deep : {3, 4}) {
        QByteArray picture = testsupport::flatPng(20, 20); // yellow
        for (int level = 1; level < deep; ++level)
            picture = testsupport::svgOver(
                20, 20,
                testsupport::svgImage(
                    0, 0, 20, 20, dataUri(level == 1 ? "image/png" : "image/svg+xml", picture)));
        const auto header = picture::readPictureHeader(folder.write(
            "p.svg",
            testsupport::svgOver(
                20, 20, testsupport::svgImage(0, 0, 20, 20, dataUri("image/svg+xml", picture)))));
        ASSERT_TRUE(header) << deep;
        const QColor middle = picture::decodePicture(*header, {20, 20}).pixelColor(10, 10);
        EXPECT_TRUE(near(middle, deep <= 3 ? yellow : blue)) << deep << ": " << describe(middle);
    }
}

namespace {

// Each file of bytes at the given size, padded with zeros past what its format reads.
QByteArray paddedTo(QByteArray bytes, qsizetype size) {
    return bytes + QByteArray(size - bytes.size(), '\0');
}

// A file and the reason the loader gives for it; empty where it takes the picture.
struct Refusal {
    const char* name;
    QString file;
    QByteArray bytes;
    QString reason;
};

void expectReasons(const std::vector<Refusal>& cases) {
    const TestFolder folder;
    for (const Refusal& c : cases)
        EXPECT_EQ(refusal(folder.write(c.file, c.bytes)), c.reason) << c.name;
}

// A number of size bytes, little-endian.
QByteArray le(quint32 value, int size) {
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out.append(char(value >> (8 * i) & 0xff));
    return out;
}

// The headers of a 24-bit BMP of width x height, without its pixels.
QByteArray bmpHeader(int width, int height) {
    return "BM" + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(quint32(width), 4) +
           le(quint32(height), 4) + le(1, 2) + le(24, 2) + QByteArray(24, '\0');
}

// A cursor of 16x16 pixels, as Qt writes an icon with its type made 2.
QByteArray cursor() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray ico;
    QBuffer buffer(&ico);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ico");
    ico[2] = 2;
    return ico;
}

// A WMF of its header, a 10x10 window and the end.
QByteArray wmf() {
    return le(1, 2) + le(9, 2) + le(0x300, 2) + le(0, 4) + le(0, 2) + le(5, 4) + le(0, 2) +
           le(5, 4) + le(0x020C, 2) + le(10, 2) + le(10, 2) // SETWINDOWEXT
           + le(3, 4) + le(0, 2);                           // EOF
}

// A GIF of a 16x16 screen whose one frame is width x height, its data only a clear code and
// the end: codes of 3 bits, 4 then 5.
QByteArray gifOfFrame(int width, int height) {
    return "GIF89a" + le(16, 2) + le(16, 2) + QByteArray(3, '\0') + "," + le(0, 4) +
           le(quint32(width), 2) + le(quint32(height), 2) + le(0, 1) + le(2, 1) + le(1, 1) +
           le(0x2C, 1) + le(0, 1) + ";";
}

// A PNG's chunks as its own: its signature, a header of 1x1, text chunks, pixels of so many
// bytes, text chunks after them and the end.
using Texts = std::vector<std::pair<QByteArray, QByteArray>>;
QByteArray pngOfTexts(const Texts& before, qsizetype pixels = 0, const Texts& after = {}) {
    QByteArray png("\x89PNG\r\n\x1a\n");
    const auto chunk = [&png](const QByteArray& type, const QByteArray& data) {
        png += testsupport::pngChunk(type, data);
    };
    chunk("IHDR", QByteArray::fromHex("00000001000000010802000000"));
    for (const auto& [keyword, text] : before)
        chunk("tEXt", keyword + '\0' + text);
    if (pixels > 0)
        chunk("IDAT", QByteArray(pixels, '\0'));
    for (const auto& [keyword, text] : after)
        chunk("tEXt", keyword + '\0' + text);
    chunk("IEND", {});
    return png;
}

} // namespace

// Each bound, in its own unit, holds at its value and refuses just past it. At 1 MiB: 262 144
// pixels of four bytes; a cursor or a metafile, read whole, of a quarter of it in bytes.
TEST(PictureCost, EachBoundHoldsAtItsValueAndRefusesJustPastIt) {
    const AllocationLimit limit(1);
    expectReasons({
        {"BMP at the pixel limit", "p.bmp", bmpHeader(512, 512), {}},
        {"BMP a row beyond", "p.bmp", bmpHeader(512, 513), "картинка 512×513 слишком велика"},
        {"cursor of a quarter of the limit in bytes", "p.cur", paddedTo(cursor(), 262144), {}},
        {"cursor a byte longer", "p.cur", paddedTo(cursor(), 262145),
         "заголовок файла CUR повреждён или обрезан"},
        {"WMF of a quarter of the limit in bytes", "p.wmf", paddedTo(wmf(), 262144), {}},
        {"WMF a byte longer", "p.wmf", paddedTo(wmf(), 262145),
         "заголовок файла WMF повреждён или обрезан"},
    });

    // A GIF's frame may be larger than its screen: it is decoded within the same limit.
    const TestFolder folder;
    for (const int height : {512, 513}) {
        const auto header =
            picture::readPictureHeader(folder.write("p.gif", gifOfFrame(512, height)));
        ASSERT_TRUE(header) << height;
        EXPECT_EQ(picture::decodePicture(*header, {16, 16}).isNull(), height > 512) << height;
    }

    // A metadata block of a mebibyte is read, whatever the loader's limit; a byte more is
    // passed over, and the next field down names the picture.
    for (const qsizetype size : {1 << 20, (1 << 20) + 1}) {
        const QByteArray description(size - qsizetype(sizeof "Description"), 'a');
        QBuffer buffer;
        buffer.setData(pngOfTexts({{"Description", description}, {"Title", "Title"}}));
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture::readDescription(buffer),
                  size == 1 << 20 ? QString::fromLatin1(description) : QStringLiteral("Title"))
            << size;
    }
    // The texts after the pixels are looked for in the file's last 256 KiB: a chunk that,
    // with the end's, fills them is found; one a byte longer is not.
    for (const qsizetype size : {262144 - 24, 262144 - 23}) {
        const QByteArray description(size - qsizetype(sizeof "Description"), 'a');
        QBuffer buffer;
        buffer.setData(pngOfTexts({{"Title", "Title"}}, 1000, {{"Description", description}}));
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture::readDescription(buffer),
                  size == 262144 - 24 ? QString::fromLatin1(description) : QStringLiteral("Title"))
            << size;
    }
}

// Every refusal the loader gives, in its own words, for each variant that gives it.
TEST(PictureCost, EachRefusalSaysWhyInItsOwnWords) {
    const QString broken = QStringLiteral("заголовок файла %1 повреждён или обрезан");
    expectReasons({
        {"text named as a PNG", "p.png", "Это не картинка",
         "файл не картинка или её формат не поддерживается"},
        {"PNG whose chunk before the pixels runs past the file", "p.png",
         claimingPastItsEnd(testsupport::flatPng(8, 8), false), "картинка повреждена"},
        {"GIF of no size", "p.gif", "GIF89a" + QByteArray(7, '\0') + ";",
         "у картинки нулевой размер"},
        {"SVG of no width", "p.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='9'/>",
         "у картинки нулевой размер"},
        {"SVG of nothing but a picture outside it", "p.svg", "<image href='p.png'/>",
         "в файле SVG нет картинки"},
        {"markup that is no SVG", "p.svg", "<html><body/></html>", "картинка SVG повреждена"},
        {"compressed SVG that is not", "p.svgz", QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03junk", 14),
         "сжатый файл SVG повреждён или обрезан"},
        {"BMP cut in its header", "p.bmp", "BM\0\0", broken.arg("BMP")},
        {"GIF cut in its screen", "p.gif", "GIF89a\x10", broken.arg("GIF")},
        {"TIFF cut in its directory", "p.tif", QByteArray("II*\0\x08\0\0\0\x01\0", 10),
         broken.arg("TIFF")},
        {"WebP cut short", "p.webp", QByteArray("RIFF\xff\0\0\0WEBPVP8 ", 16), broken.arg("WebP")},
        {"interlaced PNG cut in its header", "p.png",
         QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\x01", 29),
         broken.arg("PNG")},
        {"PNM of no height", "p.ppm", "P6 4 x", broken.arg("PNM")},
        {"WMF of no units an inch", "p.wmf", le(0x9AC6CDD7, 4) + QByteArray(18, '\0') + wmf(),
         broken.arg("WMF")},
        {"EMF cut in its header", "p.emf", le(1, 4) + le(88, 4) + QByteArray(32, '\0') + " EMF",
         broken.arg("EMF")},
        {"cursor of no picture", "p.cur", QByteArray("\0\0\2\0\1\0\0\0", 8), broken.arg("CUR")},
    });
    const TestFolder folder;
    EXPECT_EQ(refusal(folder.filePath("missing.png")), QStringLiteral("файл не открывается"));

    // A PNG cut after its pixels is taken from its header, and shows nothing.
    const auto header = picture::readPictureHeader(
        folder.write("tail.png", claimingPastItsEnd(testsupport::flatPng(8, 8), true)));
    ASSERT_TRUE(header);
    EXPECT_TRUE(picture::decodePicture(*header, {8, 8}).isNull());
}
