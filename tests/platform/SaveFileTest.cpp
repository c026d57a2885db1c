// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/savefile.h"

#include "platform/files.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

using platform::SaveFile;
using testsupport::TestFolder;

namespace {

// A file that is gone or can't be opened gives "(missing)", not an empty array, so a lost file
// can't pass for an empty one in a comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Hidden and System are in the filter so that a temporary file left behind is counted too; without
// them the checks for leftovers would pass unnoticed. Only the top level of the folder is listed.
QStringList entries(const TestFolder& folder) {
    return QDir(folder.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Follows one save from open to commit: the bytes are gathered beside the old file, and the commit
// puts them under its name in one step.
TEST(SaveFile, AppearsWholeOnlyOnCommit) {
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("sheet.pdf"), "old");
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("new "), 4);
    // With the 4 bytes before, the file must end up 100004 bytes long, in the order written; a
    // dropped or swapped block would show in the comparison after the commit.
    ASSERT_EQ(file.write(QByteArray(100000, 'x')), 100000);
    // Until the commit, the old file stands; the new one is a hidden file beside it.
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(entries(folder).size(), 2);
    // commit() gives no value on success, and otherwise the reason as text.
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray("new ") + QByteArray(100000, 'x'));
    // The temporary name must be gone as well, not just the target filled.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
}

#if !defined(_WIN32)
namespace {

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat gives 0, which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

// The mode 0640 is set on purpose: a common umask of 022 would give a new file 0644, so the final
// check can tell a kept mode from a default one.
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
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so the previous one is kept to be put back; it stays changed until after the
    // commit, whichever step reads it.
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
    // entries() sees only the top folder, so the subfolder is listed here with the same filter to
    // show that no temporary file stayed in it.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Ведомости")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Лист №1.pdf")});
}
#endif

TEST(SaveFile, WithoutACommitOrWithARefusalNothingChanges) {
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("sheet.pdf"), "old");
    {
        // The block ends this object's life with no commit, so its destructor has to remove the
        // temporary file before the folder is listed below.
        SaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    QString asked;
    // The check handed to commit() returns a reason to stop, or no value to go on. The return type
    // is spelled out, as the lambda would otherwise return a plain QString.
    const auto refusal = [&](const QString& place) -> std::optional<QString> {
        asked = place;
        return QStringLiteral("не PDF");
    };
    EXPECT_EQ(file.commit(refusal), QStringLiteral("не PDF"));
    // The check is given the path the file is meant for, not the temporary one.
    EXPECT_EQ(asked, path);
    EXPECT_EQ(contents(path), QByteArray("old"));
    // The second object is still alive here, so it is the refused commit itself that has cleaned
    // up, not the destructor.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("sheet.pdf")});
}

// Where nothing stood when the check was made, a file put there in the meantime stays.
TEST(SaveFile, AFileThatAppearedMeanwhileIsNotReplaced) {
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("sheet.pdf"));
    SaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    // The check runs inside commit(), which makes it the moment to slip a file in under the target
    // name. It then returns no value, so only the final step can notice the newcomer, and that
    // step must not overwrite.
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
    // A commit after a failed open repeats the reason of that failure, so a caller that looks only
    // at commit() still learns the cause.
    EXPECT_EQ(file.commit(), QStringLiteral("нет такой папки"));
}

// A file opened other than for writing once, or not at all, says so.
TEST(SaveFile, AFileOpenedOtherThanForWritingOnceIsRefused) {
    TestFolder folder;
    const QString once = QStringLiteral("файл открывается только для записи, один раз");
    SaveFile reading(folder.filePath(QStringLiteral("a.pdf")));
    // ReadWrite includes writing, yet is refused: the mode has to be for writing alone.
    EXPECT_FALSE(reading.open(QIODevice::ReadWrite));
    EXPECT_EQ(reading.errorString(), once);
    EXPECT_EQ(reading.commit(), once);
    SaveFile twice(folder.filePath(QStringLiteral("b.pdf")));
    ASSERT_TRUE(twice.open(QIODevice::WriteOnly));
    // The first open succeeded; the second is refused even with the same mode.
    EXPECT_FALSE(twice.open(QIODevice::WriteOnly));
    EXPECT_EQ(twice.errorString(), once);
    SaveFile unopened(folder.filePath(QStringLiteral("c.pdf")));
    // With no open tried there is no earlier reason to repeat, so commit() has one of its own.
    EXPECT_EQ(unopened.commit(), QStringLiteral("файл не открыт"));
}

#if defined(_WIN32)
// Lets one table serve both platforms: the preprocessor drops the other argument, so a constant
// that this platform lacks never reaches the compiler.
#define ERROR_NUMBER(posix, windows) windows
#else
#define ERROR_NUMBER(posix, windows) posix
#endif

// The platform's error numbers in the words a teacher reads, and an unknown one by the
// platform's own words.
TEST(SaveFile, ErrorsAreNamedInRussian) {
    // Several numbers may share one text, as EACCES and EPERM do. A Windows number without a text
    // of its own is shown as the number: ERROR_NOT_READY is 21, hence «ошибка Windows 21».
    const struct {
        int error;
        QString text;
    } cases[] = {
        {ERROR_NUMBER(ENOSPC, ERROR_DISK_FULL), QStringLiteral("на диске нет места")},
        {ERROR_NUMBER(EFBIG, ERROR_FILE_TOO_LARGE), QStringLiteral("файл слишком велик")},
        {ERROR_NUMBER(EACCES, ERROR_ACCESS_DENIED), QStringLiteral("нет прав доступа")},
        {ERROR_NUMBER(EPERM, ERROR_PRIVILEGE_NOT_HELD), QStringLiteral("нет прав доступа")},
        {ERROR_NUMBER(EROFS, ERROR_WRITE_PROTECT), QStringLiteral("диск только для чтения")},
        {ERROR_NUMBER(ENOENT, ERROR_PATH_NOT_FOUND), QStringLiteral("нет такой папки")},
        {ERROR_NUMBER(ENOTDIR, ERROR_DIRECTORY), QStringLiteral("часть пути не папка")},
        {ERROR_NUMBER(EEXIST, ERROR_FILE_EXISTS), QStringLiteral("там уже есть файл")},
        {ERROR_NUMBER(EIO, ERROR_IO_DEVICE), QStringLiteral("ошибка ввода-вывода")},
        {ERROR_NUMBER(ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE),
         QStringLiteral("слишком длинное имя")},
#if defined(_WIN32)
        {ERROR_HANDLE_DISK_FULL, QStringLiteral("на диске нет места")},
        {ERROR_INVALID_DRIVE, QStringLiteral("нет такой папки")},
        {ERROR_BAD_NETPATH, QStringLiteral("нет такой папки")},
        {ERROR_ALREADY_EXISTS, QStringLiteral("там уже есть файл")},
        {ERROR_SHARING_VIOLATION, QStringLiteral("файл открыт другой программой")},
        {ERROR_LOCK_VIOLATION, QStringLiteral("файл открыт другой программой")},
        {ERROR_CRC, QStringLiteral("ошибка ввода-вывода")},
        {ERROR_GEN_FAILURE, QStringLiteral("ошибка ввода-вывода")},
        {ERROR_NOT_READY, QStringLiteral("ошибка Windows 21")},
#else
        {EDQUOT, QStringLiteral("превышена квота на диске")},
        {EISDIR, QStringLiteral("это папка")},
        // The C library's words in the tests' locale, C.UTF-8.
        {EBADF, QStringLiteral("Bad file descriptor")},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::systemErrorText(c.error), c.text) << c.error;
}

#if !defined(_WIN32)
// A name outside UTF-8 is written as its own bytes, not as U+FFFD's.
TEST(SaveFile, ANameOutsideUtf8IsWrittenAsItsOwnBytes) {
    TestFolder folder;
    // 0xCB opens a two-byte UTF-8 sequence, but 0xE8 can't continue it, so the name is not valid
    // UTF-8. It is built as raw bytes, and stat() below gets those same bytes, past any conversion
    // by Qt.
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
    // The one entry is the saved file itself.
    EXPECT_EQ(inFolder, 1) << "no temporary file or other name left";
    ::unlink(name.constData());
}
#endif
