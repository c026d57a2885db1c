// SPDX-License-Identifier: GPL-3.0-or-later
// What cameras write where a description goes is no description: their stock wordings by
// their shape, their own make and model, their files' names and folders; a real description
// that mentions a camera stays. Read from JPEG's EXIF, GIF's comments among the frames and
// BigTIFF's ImageDescription.

#include "camerapictures.h"
#include "picture/description.h"
#include "picture/picture.h"
#include "testsupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

TEST(DescriptionCameraText, CameraWordingsAreToldFromDescriptions) {
    const struct {
        QString text;
        const char* make;
        const char* model;
        bool stock;
    } cases[] = {
        {"GE DIGITAL CAMERA", "", "", true},
        {"SANYO DIGITAL CAMERA", "", "", true},
        {"sanyo digital camera", "", "", true},
        {"Samsung Digital Camera", "", "", true},
        {QStringLiteral("  OLYMPUS DIGITAL CAMERA \n"), "", "", true},
        {QString::fromLatin1("PENTAX DIGITAL CAMERA\0\0\0", 24), "", "", true},
        {"KONICA MINOLTA DIGITAL CAMERA", "", "", true},
        {"KODAK Digital Still Camera", "", "", true},
        {"DIGITAL STILL CAMERA", "", "", true},
        {"DIGITAL CAMERA", "", "", true},
        {"SONY DSC", "", "", true},
        {"Exif_JPEG_PICTURE", "", "", true},
        {"Created with GIMP", "", "", true},
        // The camera's own name, written where the description goes.
        {"NIKON D70", "NIKON CORPORATION", "NIKON D70", true},
        {"nikon corporation", "NIKON CORPORATION", "NIKON D70", true},
        {"Apple iPhone 6", "Apple", "iPhone 6", true},
        {QString::fromLatin1(" Canon  EOS 5D\0", 15), "Canon ", " EOS 5D", true},
        // Its files and folders.
        {"DCIM\\100CANON\\IMG_0001.JPG", "", "", true},
        {"/DCIM/100MSDCF/DSC01234.JPG", "", "", true},
        {"E:\\dcim\\101OLYMP\\PA150001.JPG", "", "", true},
        {"/storage/emulated/0/DCIM/Camera/PXL_20230514_101010123.jpg", "", "", true},
        {"C:\\Users\\Иван\\Pictures\\IMG_5678.JPG", "", "", true},
        {"IMG_1234.JPG", "", "", true},
        {"img_20240101_120000.jpg", "", "", true},
        {"IMG-20200101-WA0001.jpg", "", "", true},
        {"DSC01234", "", "", true},
        {"DSCN0001.JPG", "", "", true},
        {"_DSC0042.NEF", "", "", true},
        {"P1010001", "", "", true},
        // Descriptions, though they name a camera or look a little like a stock wording.
        {QStringLiteral("Кот на окне"), "", "", false},
        {QStringLiteral("Снимок сделан камерой SANYO DIGITAL CAMERA"), "", "", false},
        {QStringLiteral("Цифровая камера"), "", "", false},
        {"A digital camera", "", "", false},
        {"The old digital camera", "", "", false},
        {QStringLiteral("NIKON D70 на штативе"), "NIKON CORPORATION", "NIKON D70", false},
        {"NIKON D80", "NIKON CORPORATION", "NIKON D70", false},
        {QStringLiteral("Папка DCIM на карте памяти"), "", "", false},
        {QStringLiteral("Кот/кошка у миски"), "", "", false},
        {QStringLiteral("Файл IMG_1234.JPG из архива"), "", "", false},
        {"DCIM", "", "", false},
        {"IMG_12", "", "", false},
        {"P101", "", "", false},
        {"Mount Everest", "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            picture::isStockWording(c.text, QString::fromUtf8(c.make), QString::fromUtf8(c.model)),
            c.stock)
            << c.text.toStdString();
        // Without a camera's name, as a caller that has none asks.
        if (!*c.make && !*c.model) {
            EXPECT_EQ(picture::isStockWording(c.text), c.stock) << c.text.toStdString();
        }
    }
}

// Each picture's text, read from memory and through the loader from a file, and whether its
// pixels load after the metadata were walked.
TEST(DescriptionCameraText, EachPictureIsReadToItsOwnText) {
    const TestFolder folder;
    for (const testsupport::CameraPicture& c : testsupport::cameraPictures()) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture::readDescription(buffer), c.description) << c.name;
        const auto header = picture::readPictureHeader(folder.write(c.fileName, c.bytes));
        EXPECT_EQ(header && !picture::decodePicture(*header, header->ownSize).isNull(), c.loads)
            << c.name;
        if (header) {
            EXPECT_EQ(header->description, c.description) << c.name;
        }
    }
}

// The same texts as exiftool and libtiff write them: Linux's tools only.
#if !defined(_WIN32)
TEST(DescriptionCameraText, TextsWrittenByTheToolsAreTold) {
    const TestFolder folder;
    const auto exiftool = [&](const QString& name, const QStringList& tags) {
        testsupport::runTool(QStringLiteral("exiftool"),
                             QStringList{QStringLiteral("-q"), QStringLiteral("-q"),
                                         QStringLiteral("-overwrite_original")} +
                                 tags + QStringList{folder.filePath(name)});
    };
    const struct {
        const char* name;
        QStringList tags;
        QString description;
    } cases[] = {
        {"stock.jpg", {"-ImageDescription=FUJIFILM DIGITAL CAMERA"}, {}},
        {"model.jpg", {"-Make=Panasonic", "-Model=DMC-FZ8", "-ImageDescription=DMC-FZ8"}, {}},
        {"path.jpg", {"-ImageDescription=/DCIM/100_PANA/P1000123.JPG"}, {}},
        {"described.jpg",
         {"-Make=Panasonic", "-Model=DMC-FZ8",
          QStringLiteral("-ImageDescription=Вулкан Ключевская сопка")},
         QStringLiteral("Вулкан Ключевская сопка")},
        {"stock.tif", {"-ImageDescription=OLYMPUS DIGITAL CAMERA"}, {}},
        {"model.tif", {"-Make=SONY", "-Model=DSC-W55", "-ImageDescription=SONY DSC-W55"}, {}},
        {"described.tif",
         {QStringLiteral("-ImageDescription=Гейзер Великан")},
         QStringLiteral("Гейзер Великан")},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const bool tiff = name.endsWith(QLatin1String(".tif"));
        folder.writePicture(tiff ? QStringLiteral("classic.png") : name, 41, 31);
        if (tiff)
            testsupport::runTool(QStringLiteral("convert"),
                                 {folder.filePath(QStringLiteral("classic.png")),
                                  folder.filePath(QStringLiteral("classic.tif"))});
        exiftool(tiff ? QStringLiteral("classic.tif") : name, c.tags);
        // libtiff's BigTIFF of the classic one, its tags copied.
        if (tiff)
            testsupport::runTool(QStringLiteral("tiffcp"),
                                 {QStringLiteral("-8"),
                                  folder.filePath(QStringLiteral("classic.tif")),
                                  folder.filePath(name)});
        const QByteArray bytes = testsupport::readAll(folder.filePath(name));
        if (tiff) {
            ASSERT_TRUE(bytes.startsWith(QByteArrayView("II+\0", 4)) ||
                        bytes.startsWith(QByteArrayView("MM\0+", 4)))
                << c.name;
        }
        const auto header = picture::readPictureHeader(folder.filePath(name));
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->description, c.description) << c.name;
        EXPECT_EQ(header->ownSize, QSize(41, 31)) << c.name;
    }
}
#endif

} // namespace
