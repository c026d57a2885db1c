// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture may reach and what it may cost: an SVG is drawn from its own bytes, never
// from a file it names, and a picture whose decoding would hold more than the loader's limit
// is refused from its header, with the reason the checker reports.

#include "costlypictures.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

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
