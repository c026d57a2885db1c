// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's own description: each field and format it is read from, as the teachers' tools
// write them (tests/support/described-pictures.sh), and metadata that lies about its sizes.

#include "picture/description.h"

#include "costlypictures.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using testsupport::TestFolder;

namespace {

// The script's tools (exiftool, ImageMagick...) run only on Linux: Wine starts no Unix program
// from a Windows one.
#if !defined(_WIN32)
TEST(PictureDescription, ReadFromEachFieldAndFormat) {
    const TestFolder folder;
    QProcess make;
    make.start(QStringLiteral("bash"),
               {QStringLiteral(MCTEST_FIXTURES "/described-pictures.sh"), folder.path()});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QFile table(folder.filePath(QStringLiteral("descriptions.tsv")));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    int pictures = 0;
    while (!table.atEnd()) {
        const QStringList row = QString::fromUtf8(table.readLine()).chopped(1).split(u'\t');
        ASSERT_EQ(row.size(), 2);
        const auto picture = picture::readPictureHeader(folder.filePath(row[0]));
        ASSERT_TRUE(picture) << row[0].toStdString();
        EXPECT_EQ(picture->description, row[1]) << row[0].toStdString();
        // The header is still read whole after the metadata.
        EXPECT_EQ(picture->ownSize, QSize(40, 30)) << row[0].toStdString();
        ++pictures;
    }
    EXPECT_GE(pictures, 20);
}
#endif

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A literal's bytes, its NULs too.
template <qsizetype n> QByteArray bytes(const char (&literal)[n]) {
    return QByteArray(literal, n - 1);
}

using testsupport::pngChunk;

// Blocks whose sizes point past the file's end or far beyond it give no description, and a
// picture whose pixels are sound still loads.
TEST(PictureDescription, MetadataOfFalseSizesIsPassedOver) {
    const TestFolder folder;
    QFile plain(folder.writePicture(QStringLiteral("plain.png"), 40, 30));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray png = plain.readAll();
    const qsizetype afterHeader = 8 + 25;
    const auto pngWith = [&](const QByteArray& chunk) {
        return png.left(afterHeader) + chunk + png.mid(afterHeader);
    };
    // A JPEG's EXIF block of one ImageDescription entry: its size and where its value is.
    const auto jpegWithExif = [](quint32 count, quint32 value) {
        QByteArray exif = bytes("Exif\0\0II*\0\x08\0\0\0\x01\0\x0e\x01\x02\0");
        QByteArray numbers(8, '\0');
        qToLittleEndian(count, numbers.data());
        qToLittleEndian(value, numbers.data() + 4);
        exif += numbers + QByteArray(4, '\0') + "Tail";
        QByteArray length(2, '\0');
        qToBigEndian(quint16(exif.size() + 2), length.data());
        return bytes("\xFF\xD8\xFF\xE1") + length + exif + bytes("\xFF\xD9");
    };
    const struct {
        const char* name;
        QByteArray bytes;
        QString description;
    } cases[] = {
        {"text chunk as it should be", pngWith(pngChunk("tEXt", bytes("Description\0Sky"))), "Sky"},
        {"text chunk longer than the file",
         pngWith(bigEndian32(0x7FFFFFF0) + bytes("tEXtDescription\0Sky")),
         {}},
        {"text chunk of no keyword's end", pngWith(pngChunk("tEXt", "Title")), {}},
        {"compressed text that is not", pngWith(pngChunk("zTXt", bytes("Description\0\0xx"))), {}},
        {"EXIF value in its entry", jpegWithExif(4, qFromLittleEndian<quint32>("Abc")), "Abc"},
        {"EXIF value after the directory", jpegWithExif(5, 26), "Tail"},
        {"EXIF value past the block", jpegWithExif(100, 4000), {}},
        {"EXIF value of four gigabytes", jpegWithExif(0xFFFFFFFF, 26), {}},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture::readDescription(buffer), c.description) << c.name;
        // Only the chunk of a false size spoils the PNG.
        if (c.bytes.startsWith(png.left(8)) && !c.bytes.contains("\x7F\xFF\xFF\xF0")) {
            EXPECT_TRUE(
                picture::readPictureHeader(folder.write(QStringLiteral("case.png"), c.bytes)))
                << c.name;
        }
    }
}

// The fields a description is taken from, in their ranks, the first the highest.
enum class Field { Description, XPComment, XPSubject, ImageDescription, Title, XPTitle };

// A TIFF's first directory holding text in each field given: XMP's dc:description and
// dc:title in one packet (tag 700), ImageDescription (270) as ASCII, Windows' XP tags
// (0x9C9B title, 0x9C9C comment, 0x9C9F subject) as UTF-16 in bytes; no pixels, which the
// description does not read.
QByteArray tiffHolding(const std::vector<std::pair<Field, QString>>& fields) {
    std::map<quint16, std::pair<quint16, QByteArray>> tags; // tag: type, value
    QString xmp;
    for (const auto& [field, text] : fields) {
        const auto xp = [&text] {
            QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return utf16 + QByteArray(2, '\0');
        };
        const auto dc = [&text](const char* name) {
            return QStringLiteral("<dc:%1><rdf:Alt><rdf:li xml:lang='x-default'>%2</rdf:li>"
                                  "</rdf:Alt></dc:%1>")
                .arg(QLatin1String(name), text);
        };
        switch (field) {
        case Field::Description:
            xmp += dc("description");
            break;
        case Field::Title:
            xmp += dc("title");
            break;
        case Field::ImageDescription:
            tags[0x010E] = {2, text.toUtf8() + '\0'};
            break;
        case Field::XPComment:
            tags[0x9C9C] = {1, xp()};
            break;
        case Field::XPSubject:
            tags[0x9C9F] = {1, xp()};
            break;
        case Field::XPTitle:
            tags[0x9C9B] = {1, xp()};
            break;
        }
    }
    if (!xmp.isEmpty())
        tags[0x02BC] = {1, QStringLiteral("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                          "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                                          "<rdf:Description xmlns:dc='http://purl.org/dc/elements/"
                                          "1.1/'>%1</rdf:Description></rdf:RDF></x:xmpmeta>")
                               .arg(xmp)
                               .toUtf8()};
    const auto le = [](quint32 value, int size) {
        QByteArray out(size, '\0');
        for (int i = 0; i < size; ++i)
            out[i] = char(value >> (8 * i) & 0xff);
        return out;
    };
    QByteArray directory = le(quint32(tags.size()), 2);
    QByteArray values;
    const quint32 valuesAt = 8 + 2 + 12 * quint32(tags.size()) + 4;
    for (const auto& [tag, value] : tags) {
        directory += le(tag, 2) + le(value.first, 2) + le(quint32(value.second.size()), 4);
        if (value.second.size() <= 4) {
            directory += value.second.leftJustified(4, '\0');
        } else {
            directory += le(valuesAt + quint32(values.size()), 4);
            values += value.second;
        }
    }
    return bytes("II*\0\x08\0\0\0") + directory + le(0, 4) + values;
}

QString describedBy(const QByteArray& file) {
    QBuffer buffer;
    buffer.setData(file);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("not opened");
    return picture::readDescription(buffer);
}

// Of two neighbouring fields the higher names the picture, and each is read when alone.
TEST(PictureDescription, EachFieldOutranksTheNextOne) {
    const QString higher = QStringLiteral("Кот на окне");
    const QString lower = QStringLiteral("Окно");
    const struct {
        const char* name;
        Field higher;
        Field lower;
    } cases[] = {
        {"description over Windows' Comments", Field::Description, Field::XPComment},
        {"Comments over Subject", Field::XPComment, Field::XPSubject},
        {"Subject over ImageDescription", Field::XPSubject, Field::ImageDescription},
        {"ImageDescription over a title", Field::ImageDescription, Field::Title},
        {"a title over Windows' Title", Field::Title, Field::XPTitle},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describedBy(tiffHolding({{c.lower, lower}})), lower) << c.name;
        EXPECT_EQ(describedBy(tiffHolding({{c.higher, higher}, {c.lower, lower}})), higher)
            << c.name;
    }
}

} // namespace
