// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/savefile.h"

#include "platform/files.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using platform::SaveFile;
using testsupport::TestFolder;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList entries(const TestFolder& folder) {
    return QDir(folder.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(SaveFile, AppearsWholeOnlyOnCommit) {
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("sheet.pdf"), "old");
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("new "), 4);
    ASSERT_EQ(file.write(QByteArray(100000, 'x')), 100000);
    // Until the commit, the old file stands; the new one is a hidden file beside it.
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(entries(folder).size(), 2);
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray("new ") + QByteArray(100000, 'x'));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
}

#if !defined(_WIN32)
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

TEST(SaveFile, KeepsTheModeOfWhatItReplaces) {
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("sheet.pdf"), "old");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray("new"));
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST(SaveFile, ANewFileTakesTheModeTheUmaskGives) {
    TestFolder folder;
    const mode_t previous = ::umask(027);
    SaveFile file(folder.filePath(QStringLiteral("new.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pdf");
    EXPECT_EQ(file.commit(), std::nullopt);
    ::umask(previous);
    EXPECT_EQ(modeOf(folder.filePath(QStringLiteral("new.pdf"))), 0640u);
}
#endif

#if defined(_WIN32)
// Windows names files in UTF-16: a name in Cyrillic, in a folder so named, is made as it is.
TEST(SaveFile, ANewFileIsMadeUnderACyrillicName) {
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Ведомости")));
    const QString path = folder.filePath(QStringLiteral("Ведомости/Лист №1.pdf"));
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("%PDF-"), 5);
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray("%PDF-"));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Ведомости")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Лист №1.pdf")});
}
#endif

TEST(SaveFile, WithoutACommitOrWithARefusalNothingChanges) {
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("sheet.pdf"), "old");
    {
        SaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    QString asked;
    const auto refusal = [&](const QString& place) -> std::optional<QString> {
        asked = place;
        return QStringLiteral("не PDF");
    };
    EXPECT_EQ(file.commit(refusal), QStringLiteral("не PDF"));
    EXPECT_EQ(asked, path);
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
}

// Where nothing stood when the check was made, a file put there in the meantime stays.
TEST(SaveFile, AFileThatAppearedMeanwhileIsNotReplaced) {
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("sheet.pdf"));
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    const auto refusal = [&](const QString&) -> std::optional<QString> {
        folder.write(QStringLiteral("sheet.pdf"), "the teacher's");
        return std::nullopt;
    };
    EXPECT_EQ(file.commit(refusal), QStringLiteral("там уже есть файл"));
    EXPECT_EQ(contents(path), QByteArray("the teacher's"));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
}

TEST(SaveFile, AFolderThatCannotBeWrittenIsReportedAtOpen) {
    SaveFile file(QStringLiteral("/nonexistent-folder/sheet.pdf"));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.errorString(), QStringLiteral("нет такой папки"));
    EXPECT_EQ(file.commit(), QStringLiteral("нет такой папки"));
}

#if !defined(_WIN32)
// A name outside UTF-8 is written as its own bytes, not as U+FFFD's.
TEST(SaveFile, ANameOutsideUtf8IsWrittenAsItsOwnBytes) {
    TestFolder folder;
    const QByteArray name = QFile::encodeName(folder.path()) + "/\xcb\xe8\xf1\xf2.pdf";
    SaveFile file(platform::fromDisk(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("%PDF-"), 5);
    ASSERT_EQ(file.commit(), std::nullopt);
    struct stat info {};
    EXPECT_EQ(::stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    // Qt's own listing leaves such a name out; the file system's does not.
    const auto inFolder = std::distance(
        std::filesystem::directory_iterator(QFile::encodeName(folder.path()).toStdString()),
        std::filesystem::directory_iterator());
    EXPECT_EQ(inFolder, 1) << "no temporary file or other name left";
    ::unlink(name.constData());
}
#endif
