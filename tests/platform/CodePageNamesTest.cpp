// SPDX-License-Identifier: GPL-3.0-or-later
// Names kept in DOS's or Windows' Cyrillic code page, as unzip leaves those of a zip made on
// Windows: found by the name written in letters, in any letter case, only where no name in
// UTF-8 answers, and told apart by their code page.

#include "platform/files.h"
#include "testsupport.h"

#include <QFile>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using testsupport::TestFolder;

namespace {

// Names of bytes outside UTF-8 are made by the POSIX calls; Windows keeps names in UTF-16.
#if !defined(_WIN32)
TEST(FilesCodePage, NamesInACodePageAreFoundAfterTheUsualRules) {
    const TestFolder folder;
    const std::filesystem::path dir(QFile::encodeName(folder.path()).toStdString());
    // Qt's own folder class cannot remove names outside UTF-8.
    struct Removed {
        std::filesystem::path dir;
        ~Removed() {
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove_all(entry.path());
        }
    } removed{dir};
    const auto write = [&](const std::filesystem::path& name, const QByteArray& contents) {
        std::filesystem::create_directories((dir / name).parent_path());
        QFile file(QString::fromStdString((dir / "made").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        std::filesystem::rename(dir / "made", dir / name);
    };
    write("\x8A\xAE\xE2.png", "кот 866");                                        // Кот.png
    write("\xCF\xB8\xF1.png", "пёс 1251");                                       // Пёс.png
    write("\xF1\xA6.png", "ёж 866");                                             // ёж.png
    write("\xF0\xE8\xF1\xF3\xED\xEA\xE8/\x91\xAE\xA2\xA0.PNG", "сова 1251 866"); // рисунки/Сова
    write("Сова.png", "сова utf-8");
    write("\x91\xAE\xA2\xA0.png", "сова 866");
    write("\xD1\xEE\xE2\xE0.png", "сова 1251");

    using platform::CodePage;
    const struct {
        QStringList written;
        QByteArray contents;
        std::optional<CodePage> codePage;
        qsizetype fromEnd;
    } cases[] = {
        {{QStringLiteral("Кот.png")}, "кот 866", CodePage::Cp866, 0},
        {{QStringLiteral("КОТ.PNG")}, "кот 866", CodePage::Cp866, 0},
        {{QStringLiteral("пЁс.png")}, "пёс 1251", CodePage::Windows1251, 0},
        {{QStringLiteral("Пёс.png. ")}, "пёс 1251", CodePage::Windows1251, 0},
        {{QStringLiteral("ЁЖ.PNG")}, "ёж 866", CodePage::Cp866, 0},
        {{QStringLiteral("Рисунки"), QStringLiteral("сова.png")},
         "сова 1251 866",
         CodePage::Windows1251,
         1},
        {{QStringLiteral(""), QStringLiteral("РИСУНКИ"), QStringLiteral("."),
          QStringLiteral("Сова.png")},
         "сова 1251 866",
         CodePage::Windows1251,
         2},
        // A name in UTF-8, in any letter case, wins over both code pages.
        {{QStringLiteral("Сова.png")}, "сова utf-8", std::nullopt, 0},
        {{QStringLiteral("СОВА.PNG")}, "сова utf-8", std::nullopt, 0},
        {{QStringLiteral("Кит.png")}, "(none)", std::nullopt, 0},
    };
    const QString root = platform::fromDisk(QByteArray::fromStdString(dir.string()));
    for (const auto& c : cases) {
        const QString path = platform::lookUpPath(root, c.written);
        QFile file;
        EXPECT_EQ(platform::openRegularFile(path, file) == platform::OpenError::None
                      ? file.readAll()
                      : QByteArray("(none)"),
                  c.contents)
            << c.written.join('/').toStdString();
        const auto named = platform::codePageName(path, c.written);
        EXPECT_EQ(named.has_value(), c.codePage.has_value()) << c.written.join('/').toStdString();
        if (named && c.codePage) {
            EXPECT_EQ(named->codePage, *c.codePage) << c.written.join('/').toStdString();
            EXPECT_EQ(named->fromEnd, c.fromEnd) << c.written.join('/').toStdString();
        }
    }
    // The folder itself, named in letters.
    EXPECT_TRUE(platform::isFolder(platform::lookUpPath(root, {QStringLiteral("рисунки")})));
    EXPECT_EQ(platform::toDisk(platform::lookUpPath(root, {QStringLiteral("рисунки")})),
              QByteArray::fromStdString((dir / "\xF0\xE8\xF1\xF3\xED\xEA\xE8").string()));
}
#endif

} // namespace
