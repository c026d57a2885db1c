// SPDX-License-Identifier: GPL-3.0-or-later
// The question step shows a picture whose name, or its folder's, is kept in DOS's or Windows'
// Cyrillic code page, as unzip leaves those of a zip made on Windows.

#include "runningtest.h"

#include <QFile>

#include <filesystem>
#include <gtest/gtest.h>

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

// Names of bytes outside UTF-8 are made by the POSIX calls; Windows keeps names in UTF-16.
#if !defined(_WIN32)
TEST(QuestionStepCodePage, APictureNamedInACodePageIsShown) {
    const struct {
        const char* name;
        std::filesystem::path onDisk;
        QString written;
    } cases[] = {
        {"a file in CP866", "\x8A\xAE\xE2.png", QStringLiteral("\\КОТ.png")},
        {"a folder in Windows-1251", "\xF0\xE8\xF1\xF3\xED\xEA\xE8/pic.png",
         QStringLiteral("\\Рисунки\\pic.png")},
    };
    for (const auto& c : cases) {
        std::filesystem::path dir;
        RunningTest run([&](const TestFolder& folder) {
            dir = QFile::encodeName(folder.path()).toStdString();
            folder.writePicture("made.png", 60, 40);
            std::filesystem::create_directories((dir / c.onDisk).parent_path());
            std::filesystem::rename(dir / "made.png", dir / c.onDisk);
            folder.writeTest(QStringLiteral("Тест\n.\n.\nС картинкой\n%1\nА\n.1\n").arg(c.written));
        });
        ASSERT_TRUE(run.started()) << c.name << ": " << run.reports().join("|").toStdString();
        run.clickOk();
        EXPECT_TRUE(run.reports().isEmpty()) << c.name;
        EXPECT_EQ(run.form().Image1.tag(), QStringLiteral("1")) << c.name;
        EXPECT_EQ(QSize(run.form().Image1.width(), run.form().Image1.height()), QSize(60, 40))
            << c.name;
        // Qt's own folder class cannot remove names outside UTF-8.
        std::filesystem::remove_all(dir / *c.onDisk.begin());
    }
}
#endif

} // namespace
