// SPDX-License-Identifier: GPL-3.0-or-later
// A picture found by its name's bytes in DOS's or Windows' Cyrillic code page, as unzip leaves
// the names of a zip made on Windows, is shown and warned about, so that the author renames it.

#include "check/checker.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

// Names of bytes outside UTF-8 are made by the POSIX calls; Windows keeps names in UTF-16.
#if !defined(_WIN32)
TEST(CheckCodePageName, APictureFoundInACodePageIsWarnedAbout) {
    TestFolder folder;
    const std::filesystem::path dir(QFile::encodeName(folder.path()).toStdString());
    // Qt's own folder class cannot remove names outside UTF-8.
    struct Removed {
        std::filesystem::path dir;
        ~Removed() {
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove_all(entry.path());
        }
    } removed{dir};
    const auto picture = [&](const std::filesystem::path& name) {
        folder.writePicture(QStringLiteral("made.png"), 30, 20);
        std::filesystem::create_directories((dir / name).parent_path());
        std::filesystem::rename(dir / "made.png", dir / name);
    };
    picture("\x8A\xAE\xE2.png");                     // Кот.png in CP866
    picture("\xF0\xE8\xF1\xF3\xED\xEA\xE8/Пёс.png"); // рисунки in 1251
    picture("Сова.png");                             // UTF-8 wins over
    picture("\x91\xAE\xA2\xA0.png");                 // Сова.png in CP866
    folder.writeTest(QStringLiteral("Тест\n.\nВсе\n0\n.\nА\n\\КОТ.PNG\nД\n.1\n"
                                    "Б\n\\Рисунки\\Пёс.png\nД\n.1\nВ\n\\Сова.png\nД\n.1\n"));
    const check::Report report = check::checkFolder(folder.path());
    ASSERT_EQ(report.status, 0) << report.err.join("\n").toStdString();
    const QString file = QFileInfo(folder.path()).canonicalFilePath() + "/test.txt:";
    const QString shown = QFileInfo(folder.path()).canonicalFilePath();
    const QStringList expected = {
        file + QStringLiteral("7: предупреждение: картинка «\\КОТ.PNG» найдена под именем в "
                              "кодировке CP866 (%1/\\x8A\\xAE\\xE2.png): переименуйте файл")
                   .arg(shown),
        file + QStringLiteral("11: предупреждение: картинка «\\Рисунки\\Пёс.png» найдена под "
                              "именем в кодировке Windows-1251 "
                              "(%1/\\xF0\\xE8\\xF1\\xF3\\xED\\xEA\\xE8/Пёс.png): переименуйте "
                              "папку")
                   .arg(shown),
    };
    QStringList warnings;
    for (const QString& line : report.out)
        if (line.contains(QStringLiteral(": предупреждение: ")))
            warnings.append(line);
    EXPECT_EQ(warnings, expected);
    // All three shown, none of them described.
    EXPECT_TRUE(report.out.contains(QStringLiteral("Картинок без описания: 3 из 3")))
        << report.out.join("\n").toStdString();
    EXPECT_TRUE(report.out.contains(QStringLiteral("Предупреждений: 2")));
}
#endif

} // namespace
