// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using testsupport::TestFolder;

#if !defined(_WIN32)
// A folder is listed once for the names looked up in it regardless of letter case, and
// listed again once it has changed.
TEST(Files, AFolderChangedSinceItsLastLookupIsListedAgain) {
    TestFolder folder;
    folder.write(QStringLiteral("Кот.png"), "a");
    const QString dir = folder.path();
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("КОТ.PNG")}),
              dir + QStringLiteral("/Кот.png"));
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("ПЁС.PNG")}),
              dir + QStringLiteral("/ПЁС.PNG"));
    folder.write(QStringLiteral("пёс.png"), "b");
    // The folder's time, as the file system may keep it no finer than the two writes came.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, 0), 0);
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("ПЁС.PNG")}),
              dir + QStringLiteral("/пёс.png"));
    // The exact name comes first, also where another case was found before.
    folder.write(QStringLiteral("КОТ.PNG"), "c");
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("КОТ.PNG")}),
              dir + QStringLiteral("/КОТ.PNG"));
}
#endif

#if !defined(_WIN32)
// A link that leads nowhere is no file: the lookup goes on to the name in another case, and
// exists() says so unless asked for the link itself.
TEST(Files, ALinkThatLeadsNowhereIsPassedOverForTheNameInAnotherCase) {
    TestFolder folder;
    folder.write(QStringLiteral("КОТ.PNG"), "a");
    const QString link = folder.filePath(QStringLiteral("кот.png"));
    ASSERT_EQ(::symlink("нигде.png", QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(platform::lookUpPath(folder.path(), {QStringLiteral("кот.png")}),
              folder.filePath(QStringLiteral("КОТ.PNG")));
    EXPECT_FALSE(platform::exists(link));
    EXPECT_TRUE(platform::exists(link, platform::Links::Own));
}
#endif

#if defined(_WIN32)
namespace {

// What openRegularFile gives of path: its bytes, or what stood in the way.
QByteArray opened(const QString& path) {
    QFile file;
    const platform::OpenError error = platform::openRegularFile(path, file);
    return error == platform::OpenError::None ? file.readAll()
                                              : "(error " + QByteArray::number(int(error)) + ")";
}

} // namespace

// Windows itself finds a name regardless of letter case and of trailing spaces and dots, so
// the components are joined as written where that opens the file; a folder's trailing
// spaces and dots, which Windows keeps but for one dot, are dropped as on Linux.
TEST(Files, ComponentsAreJoinedAsWrittenAndWindowsFindsTheFile) {
    TestFolder folder;
    folder.write(QStringLiteral("Рисунки/Кот.png"), "кот");
    const QString dir = folder.path();
    const struct {
        QString dir;
        QStringList components;
        QString joined;
    } cases[] = {
        {dir,
         {QStringLiteral("РИСУНКИ"), QStringLiteral("КОТ.PNG")},
         QStringLiteral("/РИСУНКИ/КОТ.PNG")},
        {dir + QStringLiteral("//"),
         {QStringLiteral("рисунки"), QStringLiteral("кот.png")},
         QStringLiteral("/рисунки/кот.png")},
        // Windows drops one trailing dot of a folder's name, and every trailing space and dot
        // of the last.
        {dir,
         {QString(), QStringLiteral("Рисунки."), QString(), QStringLiteral("кот.PNG. .")},
         QStringLiteral("/Рисунки./кот.PNG. .")},
        {dir,
         {QStringLiteral("Рисунки . "), QStringLiteral("кот.png ")},
         QStringLiteral("/Рисунки/кот.png")},
    };
    for (const auto& c : cases) {
        const QString path = platform::lookUpPath(c.dir, c.components);
        EXPECT_EQ(path, dir + c.joined) << c.components.join('|').toStdString();
        EXPECT_EQ(opened(path), QByteArray("кот")) << path.toStdString();
    }
    EXPECT_EQ(opened(platform::lookUpPath(dir, {QStringLiteral("ПЁС.PNG")})),
              "(error " + QByteArray::number(int(platform::OpenError::Missing)) + ")");
}

// Names in Cyrillic reach Windows as UTF-16, not through a code page that may lack them.
TEST(Files, ACyrillicFolderAndFileAreOpenedEnteredAndNamed) {
    TestFolder folder;
    const QString dir = folder.path() + QStringLiteral("/Тесты Ёлкина");
    ASSERT_TRUE(QDir().mkdir(dir));
    folder.write(QStringLiteral("Тесты Ёлкина/Вопросы №1.txt"), "да");
    EXPECT_EQ(opened(dir + QStringLiteral("/Вопросы №1.txt")), QByteArray("да"));
    EXPECT_TRUE(platform::isFolder(dir));
    EXPECT_TRUE(platform::exists(dir + QStringLiteral("/Вопросы №1.txt")));
    EXPECT_FALSE(platform::isFolder(dir + QStringLiteral("/Вопросы №1.txt")));
    EXPECT_EQ(opened(dir),
              "(error " + QByteArray::number(int(platform::OpenError::Directory)) + ")");

    ASSERT_TRUE(platform::enterFolder(dir));
    EXPECT_EQ(platform::currentFolder(), dir);
    EXPECT_EQ(opened(QStringLiteral("Вопросы №1.txt")), QByteArray("да"));
    EXPECT_EQ(platform::absolutePath(QStringLiteral("a/../лист.pdf")),
              dir + QStringLiteral("/лист.pdf"));
    EXPECT_EQ(platform::shownPath(platform::currentFolder()), QDir::toNativeSeparators(dir));
    EXPECT_TRUE(platform::shownPath(dir).endsWith(QStringLiteral("\\Тесты Ёлкина")));
    ASSERT_TRUE(platform::enterFolder(folder.path()));
    EXPECT_EQ(platform::currentFolder(), folder.path());
}

// A device is found under its name in any folder and with any suffix, and is refused unread:
// also CON, which refuses even to open where no console is attached, as under ctest.
TEST(Files, ADeviceNameIsNoRegularFile) {
    TestFolder folder;
    for (const QString& name :
         {QStringLiteral("NUL"), QStringLiteral("nul"), folder.filePath(QStringLiteral("nul.txt")),
          folder.filePath(QStringLiteral("NUL")), QStringLiteral("CON"),
          folder.filePath(QStringLiteral("con.png")), QStringLiteral("COM1 ")}) {
        QFile file;
        EXPECT_EQ(platform::openRegularFile(name, file), platform::OpenError::NotRegular)
            << name.toStdString();
        EXPECT_FALSE(file.isOpen()) << name.toStdString();
    }
}
#endif

// Every byte string comes back as the same bytes, and a person reads the bytes outside UTF-8
// by their value.
TEST(Files, NamesGoBackToTheirOwnBytes) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString readable;
    } cases[] = {
        {"UTF-8", "кот.png", QStringLiteral("кот.png")},
        {"a Windows-1251 name", "\xea\xee\xf2.png", QStringLiteral("\\xEA\\xEE\\xF2.png")},
        {"a stray byte inside",
         "a\xff"
         "b",
         QStringLiteral("a\\xFFb")},
        {"a sequence cut short at the end", "кот\xd0", QStringLiteral("кот\\xD0")},
        {"a sequence cut short by ASCII", "\xe2\x82z", QStringLiteral("\\xE2\\x82z")},
        {"an overlong slash", "\xc0\xaf", QStringLiteral("\\xC0\\xAF")},
        {"an encoded surrogate", "\xed\xa0\x80", QStringLiteral("\\xED\\xA0\\x80")},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", QStringLiteral("\\xF4\\x90\\x80\\x80")},
        // U+10080 is held as D800 DC80, whose second half is no kept byte.
        {"a character beyond the BMP, then a stray byte", "\xf0\x90\x82\x80\xff",
         QStringLiteral("\U00010080\\xFF")},
        {"a real replacement character beside a stray byte", "\xef\xbf\xbd\xfe",
         QStringLiteral("\uFFFD\\xFE")},
        {"a backslash and x of the name's own", "\\xff", QStringLiteral("\\xff")},
    };
    for (const auto& c : cases) {
        const QString name = platform::fromDisk(c.bytes);
        EXPECT_EQ(platform::toDisk(name).toHex(), c.bytes.toHex()) << c.name;
        EXPECT_EQ(platform::readableName(name), c.readable) << c.name;
    }
    EXPECT_EQ(platform::fromDisk("\xff"), QString(QChar(0xDCFF)));
}

#if !defined(_WIN32)
// A folder whose own name, and names inside, are not UTF-8: entered, looked up in regardless
// of letter case, opened, and named by its absolute path, each by its real bytes.
TEST(Files, AFolderNamedOutsideUtf8IsReachedByItsOwnBytes) {
    TestFolder folder;
    const QByteArray inside = QFile::encodeName(folder.path()) + "/\xf2\xe5\xf1\xf2";
    ASSERT_EQ(::mkdir(inside.constData(), 0755), 0);
    const auto writeRaw = [&](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open((inside + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    writeRaw("Кот.png", "кот");
    writeRaw("\xcf\xb8\xf1.png", "пёс");
    const QString dir = platform::fromDisk(inside);
    const auto contents = [](const QString& path) {
        QFile file;
        return platform::openRegularFile(path, file) == platform::OpenError::None ? file.readAll()
                                                                                  : "(none)";
    };
    EXPECT_EQ(contents(platform::lookUpPath(dir, {QStringLiteral("КОТ.PNG")})), "кот");
    // The stray bytes are matched as they are, the ASCII around them regardless of case.
    EXPECT_EQ(contents(platform::lookUpPath(dir, {platform::fromDisk("\xcf\xb8\xf1.PNG")})), "пёс");
    EXPECT_TRUE(platform::isFolder(dir));
    EXPECT_FALSE(platform::isFolder(dir + QStringLiteral("/Кот.png")));

    ASSERT_TRUE(platform::enterFolder(dir));
    EXPECT_EQ(platform::toDisk(platform::currentFolder()), inside);
    EXPECT_EQ(platform::toDisk(platform::absolutePath(QStringLiteral("a/../лист.pdf"))),
              inside + "/лист.pdf");
    EXPECT_EQ(platform::readableName(platform::currentFolder()),
              folder.path() + QStringLiteral("/\\xF2\\xE5\\xF1\\xF2"));
    ASSERT_TRUE(platform::enterFolder(folder.path()));
    for (const QByteArray name : {"Кот.png", "\xcf\xb8\xf1.png"})
        ::unlink((inside + '/' + name).constData());
    ::rmdir(inside.constData());
}
#endif

#if !defined(_WIN32)
// The lookup's rules in their order, each against the next one down: a folder holds a file
// that each of the two finds, and the higher rule's file is the one taken.
TEST(Files, EachRuleOfTheLookupOutranksTheNextOne) {
    const QByteArray cp866 = "\xe0\xa8\xe1.png";     // «рис.png» in DOS 866
    const QByteArray cp1251 = "\xf0\xe8\xf1.png";    // «рис.png» in Windows-1251
    const QByteArray cp866dot = "\xe0\xa8\xe1.png."; // «рис.png.» in DOS 866
    const struct {
        const char* name;
        QString lookedUp;
        QByteArray higher;
        QByteArray lower;
    } cases[] = {
        {"exact before another letter case", QStringLiteral("Рис.png"), "Рис.png", "рис.png"},
        {"another letter case before Windows' trimmed name", QStringLiteral("рис.png."), "РИС.PNG.",
         "рис.png"},
        {"a UTF-8 name, trimmed, before a code page's", QStringLiteral("рис.png."), "рис.png",
         cp866dot},
        {"a code page's name as written before one trimmed", QStringLiteral("рис.png."), cp866dot,
         cp866},
        {"DOS 866 before Windows-1251", QStringLiteral("РИС.png"), cp866, cp1251},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        const QByteArray dir = QFile::encodeName(folder.path());
        for (const QByteArray& name : {c.higher, c.lower}) {
            const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0) << c.name;
            ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size()) << c.name;
            ::close(fd);
        }
        const QString found = platform::lookUpPath(folder.path(), {c.lookedUp});
        EXPECT_EQ(platform::toDisk(found), dir + '/' + c.higher)
            << c.name << ": " << platform::readableName(found).toStdString();
        for (const QByteArray& name : {c.higher, c.lower})
            ::unlink((dir + '/' + name).constData());
    }
}
#endif
