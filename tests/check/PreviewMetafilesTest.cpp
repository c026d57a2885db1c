// SPDX-License-Identifier: GPL-3.0-or-later
// The proof sheet's metafiles: drawn as the vectors they are, not as images, and looking as
// the same picture as a PNG does.

#include "check/checker.h"
#include "check/preview.h"
#include "testsupport.h"

#include <QColor>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

using testsupport::TestFolder;

namespace {

const QColor blue(0x28, 0x58, 0xC8);
const QColor yellow(0xE6, 0xC8, 0x1E);

int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// The images pdfimages lists, counted by page.
std::map<int, int> imagesByPage(const QString& pdf) {
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    std::map<int, int> counts;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() > 2 && fields[2] == QLatin1String("image"))
            ++counts[fields[0].toInt()];
    }
    return counts;
}

QImage page(const QString& folder, int number) {
    const QString stem = folder + QStringLiteral("/page");
    testsupport::runTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                          QString::number(number), QStringLiteral("-l"), QString::number(number),
                          QStringLiteral("-singlefile"), folder + QStringLiteral("/sheet.pdf"),
                          stem});
    return QImage(stem + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

// Whether the pixels within two of (x, y) are all of one colour, so that a pixel there is
// away from every edge of the picture and of its quarters.
bool inside(const QImage& image, int x, int y) {
    const QColor centre = image.pixelColor(x, y);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (distance(image.pixelColor(x + dx, y + dy), centre) > 8)
                return false;
    return true;
}

} // namespace

TEST(PreviewMetafiles, AreDrawnAsVectorsWhereThePngIsAnImage) {
    TestFolder folder;
    testsupport::runTool(
        QStringLiteral("python3"),
        {QStringLiteral(MCTEST_SOURCE_DIR "/tests/windows/flag-metafiles.py"), folder.path()});
    // The same flag as the metafiles draw: a yellow top-left quarter on blue.
    QImage flag(160, 100, QImage::Format_RGB32);
    flag.fill(blue);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            flag.setPixelColor(x, y, yellow);
    ASSERT_TRUE(flag.save(folder.filePath(QStringLiteral("флаг.png"))));
    // Three screens to a page: the PNG, the WMF and the EMF each second on pages 1, 2 and 3,
    // so that each metafile is where the PNG is on its own page.
    const QString plain = QStringLiteral("Вопрос\n.\nДа\n,1\nНет\n.0\n");
    const auto pictured = [](const QString& name) {
        return QStringLiteral("Вопрос\n\\") + name + QStringLiteral("\nДа\n,1\nНет\n.0\n");
    };
    folder.writeTest(QStringLiteral("Тест\n.\nВсе\n0\n.\n") + pictured(QStringLiteral("флаг.png")) +
                     plain + plain + pictured(QStringLiteral("флаг.wmf")) + plain + plain +
                     pictured(QStringLiteral("флаг.emf")));
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    {
        check::ProofSheet sheet(pdf);
        const check::Report report = check::checkFolder(folder.path(), &sheet);
        ASSERT_EQ(report.status, 0) << report.err.join(u'\n').toStdString();
        const auto failure = sheet.commit();
        ASSERT_FALSE(failure) << failure->toStdString();
    }

    const std::map<int, int> images = imagesByPage(pdf);
    EXPECT_EQ(images, (std::map<int, int>{{1, 1}}));

    // The PNG's place on page 1: the box of its blue.
    const QImage reference = page(folder.path(), 1);
    QRect box;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            if (distance(reference.pixelColor(x, y), blue) <= 12)
                box |= QRect(x, y, 1, 1);
    // 160x100 pixels of a window 80 mm wide, at 150 dots an inch: some tens of pixels.
    ASSERT_GT(box.width(), 60);
    ASSERT_GT(box.height(), 40);
    for (const int number : {2, 3}) {
        SCOPED_TRACE(number == 2 ? "WMF" : "EMF");
        const QImage sheet = page(folder.path(), number);
        ASSERT_EQ(sheet.size(), reference.size());
        int worst = 0, yellowSeen = 0, blueSeen = 0;
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
            for (int x = box.left() + 2; x <= box.right() - 2; ++x) {
                if (!inside(reference, x, y))
                    continue;
                const QColor expected = reference.pixelColor(x, y);
                worst = std::max(worst, distance(sheet.pixelColor(x, y), expected));
                yellowSeen += distance(expected, yellow) <= 12;
                blueSeen += distance(expected, blue) <= 12;
            }
        EXPECT_LE(worst, 16);
        // A quarter of the flag is yellow, the rest blue.
        EXPECT_GT(yellowSeen, box.width() * box.height() / 8);
        EXPECT_GT(blueSeen, box.width() * box.height() / 2);
    }
}
