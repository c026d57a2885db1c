// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/linesource.h"

#include "platform/failure.h"
#include "platform/windows1251.h"
#include "testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

using testfile::LineSource;
using testsupport::TestFolder;

namespace {

// Every line of the file at path, read until the source is at its end.
QStringList readAll(const QString& path, bool* utf8 = nullptr) {
    // LineSource is bound to this variable and readLine leaves each line in it, so it is declared
    // first and outlives the source.
    QString curLine;
    LineSource lines(curLine);
    lines.open(path);
    QStringList result;
    // The end is tested before each read because readLine at the end raises a failure; an empty
    // file therefore never enters the loop and gives an empty list.
    while (!lines.atEnd()) {
        lines.readLine(QStringLiteral("a line"));
        result.append(curLine);
    }
    // The answer holds for the whole file, not for the last line: one byte that is not UTF-8
    // changes how the earlier lines are decoded too, as the mostly UTF-8 case below shows.
    if (utf8)
        *utf8 = lines.isUtf8();
    return result;
}

// The report of the failure that opening and reading all of path raises; empty if none.
QString failureOf(const QString& path) {
    // Only platform::Failure becomes text; an exception of another type leaves this helper and
    // fails the calling test.
    try {
        readAll(path);
    } catch (const platform::Failure& failure) {
        return failure.message();
    }
    // Reached only when the whole file was read, so a caller looking for a fragment of a report
    // fails on the empty text.
    return {};
}

} // namespace

TEST(LineSource, DecodesEachEncodingAndEveryLineEnd) {
    // Terminators are matched greedily from the left. In the mixed case CR LF ends "a", CR LF, LF
    // and a lone CR end three empty lines, LF ends "b", and the last CR ends one more empty line:
    // six in all, since LF CR counts as two ends.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
        // Plain ASCII and an empty file count as UTF-8. Without a BOM a single invalid or cut
        // sequence makes this false; with a BOM it stays true and the invalid byte becomes the
        // replacement character.
        bool utf8;
    } cases[] = {
        {"cp1251 crlf",
         QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xc4\xe0\r\n"),
         {QStringLiteral("Привет"), QStringLiteral("Да")},
         false},
        {"utf8",
         QByteArray("Привет\r\nДа\r\n"),
         {QStringLiteral("Привет"), QStringLiteral("Да")},
         true},
        {"utf8 bom dropped",
         QByteArray("\xEF\xBB\xBFПривет\nДа"),
         {QStringLiteral("Привет"), QStringLiteral("Да")},
         true},
        {"bom with invalid utf8 after it",
         QByteArray("\xEF\xBB\xBF\xcf\r\n"),
         {QString(QChar::ReplacementCharacter)},
         true},
        {"mostly utf8 with one cp1251 byte",
         QByteArray("Привет\r\n\xc4\r\n"),
         {QStringLiteral("РџСЂРёРІРµС‚"), QStringLiteral("Д")},
         false},
        {"utf8 sequence cut at the end",
         QByteArray("a\r\n\xd0"),
         {QStringLiteral("a"), QStringLiteral("Р")},
         false},
        {"lone lf", QByteArray("a\nb\n"), {"a", "b"}, true},
        {"lone cr", QByteArray("a\rb\r"), {"a", "b"}, true},
        {"mixed ends and empty lines",
         QByteArray("a\r\n\r\n\n\rb\n\r"),
         {"a", "", "", "", "b", ""},
         true},
        {"last line without terminator", QByteArray("a\r\nb"), {"a", "b"}, true},
        {"one empty line", QByteArray("\r\n"), {""}, true},
        {"empty file", QByteArray(), {}, true},
        {"nul bytes kept", QByteArray("a\0b\r\n", 5), {QString::fromUtf8("a\0b", 3)}, true},
    };
    for (const auto& c : cases) {
        // A new folder for each case lets all of them use the same file name without meeting an
        // earlier case's bytes.
        TestFolder folder;
        bool utf8 = false;
        EXPECT_EQ(readAll(folder.write("test.txt", c.bytes), &utf8), c.lines) << c.name;
        EXPECT_EQ(utf8, c.utf8) << c.name;
    }
}

TEST(LineSource, LinesLongerThanTheBufferAndLineEndsAtItsEdgeStayWhole) {
    TestFolder folder;
    // The 64 KiB buffer ends right after the first CR LF, between its CR and LF, or inside
    // the first line.
    for (const qsizetype length : {qsizetype(64 * 1024 - 2), qsizetype(64 * 1024 - 1),
                                   qsizetype(64 * 1024), qsizetype(300 * 1024)}) {
        // At 65534 the CR and LF are bytes 65534 and 65535, the last two of the buffer; at 65535
        // the CR is its last byte and the LF opens the next fill.
        const QByteArray longLine(length, 'x');
        // The closing CR is the last byte of the file, so the reader must end the line there
        // without an LF to look at, and must not add an empty fourth line.
        const QStringList lines =
            readAll(folder.write("test.txt", longLine + "\r\nnext\r\n" + longLine + "\r"));
        // Checked with ASSERT because the list is indexed next. A CR LF split by the buffer and
        // taken for two ends would add an empty line and give 4.
        ASSERT_EQ(lines.size(), 3) << length;
        EXPECT_EQ(lines[0].size(), length);
        EXPECT_EQ(lines[1], QStringLiteral("next"));
        EXPECT_EQ(lines[2].size(), length);
    }
}

TEST(LineSource, ReadingAtTheEndFailsAtTheLastLineWithTheGivenText) {
    TestFolder folder;
    // A folder's name is quoted as it stands, placeholders and all.
    const QString path = folder.write("50%1 и %2/test.txt", "one\r\ntwo\r\n");
    QString curLine;
    LineSource lines(curLine);
    lines.open(path);
    lines.readLine(QStringLiteral("x"));
    lines.readLine(QStringLiteral("x"));
    // The number counts lines already read, starting from 1, so after two reads it names the line
    // held in curLine.
    EXPECT_EQ(lines.lineNumber(), 2);
    EXPECT_TRUE(lines.atEnd());
    try {
        lines.readLine(QStringLiteral("нет строки «.»"));
        FAIL() << "a read at the end must fail";
    } catch (const platform::Failure& failure) {
        // At the last line, which an editor can jump to, not at one past the end.
        EXPECT_EQ(failure.line(), 2);
        EXPECT_EQ(failure.path(), path);
        // arg fills the pattern's %1 in one pass and does not scan the inserted path again, so the
        // %1 and %2 in the folder's name survive in the expected text.
        EXPECT_EQ(failure.message(), QStringLiteral("Ошибка в файле теста %1, строка 2: нет "
                                                    "строки «.»")
                                         .arg(QDir::toNativeSeparators(path)));
    }
    // The failed read leaves the last line that was read in place.
    EXPECT_EQ(curLine, QStringLiteral("two"));
}

TEST(LineSource, OnlyBlankRemainsLooksAheadWithoutConsuming) {
    TestFolder folder;
    QString curLine;
    LineSource lines(curLine);
    lines.open(folder.write("test.txt", "a\r\n \t\r\n\r\nb\r\n\r\n  \r\n"));
    lines.readLine({});
    // Two blank lines follow, but "b" comes after them, so the look ahead has to pass both before
    // it can answer no.
    EXPECT_FALSE(lines.onlyBlankRemains());
    lines.readLine({});
    EXPECT_EQ(curLine, QStringLiteral(" \t"));
    lines.readLine({});
    lines.readLine({});
    EXPECT_EQ(curLine, QStringLiteral("b"));
    // An empty line and one of two spaces are left: blank, yet still to be read, which is why
    // atEnd remains false.
    EXPECT_TRUE(lines.onlyBlankRemains());
    EXPECT_FALSE(lines.atEnd());
    lines.readLine({});
    EXPECT_EQ(curLine, QString());
    lines.readLine({});
    EXPECT_EQ(curLine, QStringLiteral("  "));
    EXPECT_TRUE(lines.atEnd());
}

TEST(LineSource, LookingAheadAcrossTheBufferComesBackToTheSamePlace) {
    // The blank run after the first line crosses the end of the first 64 KiB.
    TestFolder folder;
    QString curLine;
    LineSource lines(curLine);
    // 65526 letters and CR LF fill 65528 bytes, so 8 of the 20 spaces fall in the first 64 KiB and
    // 12 after it.
    const QByteArray first(64 * 1024 - 10, 'x');
    lines.open(folder.write("test.txt", first + "\r\n" + QByteArray(20, ' ') + "\r\n\r\nb\r\nc"));
    lines.readLine({});
    EXPECT_FALSE(lines.onlyBlankRemains());
    // Asked twice in a row, since a first call that moved the reading place would show up in the
    // second answer or in the next line read.
    EXPECT_FALSE(lines.onlyBlankRemains());
    lines.readLine({});
    EXPECT_EQ(curLine, QString(20, QLatin1Char(' ')));
    EXPECT_FALSE(lines.onlyBlankRemains());
    lines.readLine({});
    lines.readLine({});
    EXPECT_EQ(curLine, QStringLiteral("b"));
    lines.readLine({});
    EXPECT_EQ(curLine, QStringLiteral("c"));
    EXPECT_TRUE(lines.atEnd());
}

namespace {

#if defined(_WIN32)
// Windows finds a device under its name in any folder.
QString deviceName(const TestFolder&) { return QStringLiteral("NUL"); }
#else
QString deviceName(const TestFolder& folder) {
    const QString zeroLink = folder.filePath("zero");
    // Without the link the case would meet an absent file and get a different report, so a failed
    // link stops the test here.
    if (!QFile::link("/dev/zero", zeroLink))
        throw std::runtime_error("cannot link to /dev/zero");
    return zeroLink;
}
#endif

} // namespace

TEST(LineSource, FilesThatCannotBeReadAreReportedWithTheirPath) {
    TestFolder folder;
    QDir(folder.path()).mkdir("dir");
    // Opening a FIFO for reading can wait for a writer, so a source that opened it before checking
    // its kind could hang here rather than report.
    const testsupport::Fifo fifo(folder, "fifo");
    const QString device = deviceName(folder);

    const struct {
        QString path;
        QString report;
    } cases[] = {
        {folder.filePath("absent.txt"), QStringLiteral("не найден файл теста")},
        {folder.filePath("dir"), QStringLiteral("папка")},
        {fifo.path(), QStringLiteral("не обычный файл")},
        {device, QStringLiteral("не обычный файл")},
    };
    for (const auto& c : cases) {
        const QString report = failureOf(c.path);
        EXPECT_TRUE(report.contains(c.report)) << report.toStdString();
        EXPECT_TRUE(report.contains(QDir::toNativeSeparators(c.path))) << report.toStdString();
    }
}

#if defined(_WIN32)
// Every byte of each Cyrillic code page against Windows' own tables.
TEST(Windows1251, EveryByteDecodesAsWindowsDecodesIt) {
    const struct {
        unsigned codePage;
        QString (*ours)(QByteArrayView);
    } pages[] = {
        {1251, platform::fromWindows1251},
        {20866, platform::fromKoi8r},
        {866, platform::fromCp866},
    };
    for (const auto& page : pages) {
        for (int byte = 0; byte < 256; ++byte) {
            const char in = char(byte);
            wchar_t out[4] = {};
            // With flags of 0 an undefined byte is converted instead of refused, so all 256 values
            // can be compared.
            const int size = ::MultiByteToWideChar(page.codePage, 0, &in, 1, out, 4);
            ASSERT_EQ(size, 1) << page.codePage << " byte " << byte;
            EXPECT_EQ(page.ours(QByteArrayView(&in, 1)), QString(QChar(out[0])))
                << page.codePage << " byte " << byte;
        }
    }
    EXPECT_EQ(platform::fromWindows1251("\xcf\xf0\xe8\xe2\xe5\xf2, \xa8\xb8 \xb9 1"),
              QStringLiteral("Привет, Ёё № 1"));
}
#else
// Every byte against glibc's iconv, a decoder of its own; 0x98, which iconv refuses, as
// Windows decodes it.
TEST(Windows1251, EveryByteDecodesAsIconvDecodesIt) {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(toUtf8, iconv_t(-1));
    for (int byte = 0; byte < 256; ++byte) {
        char in = char(byte);
        const QString ours = platform::fromWindows1251(QByteArrayView(&in, 1));
        // Skipped before the call below, whose refusal of this byte would end the test at its
        // ASSERT.
        if (byte == 0x98) {
            EXPECT_EQ(ours, QString(QChar(0x0098)));
            continue;
        }
        char out[8] = {};
        // iconv advances both pointers and lowers both counts, so they are set up again for every
        // byte.
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        ASSERT_NE(iconv(toUtf8, &inPtr, &inLeft, &outPtr, &outLeft), size_t(-1)) << byte;
        // The distance outPtr moved is the length of the result; byte 0 decodes to a NUL, which a
        // search for a terminator would lose.
        EXPECT_EQ(ours, QString::fromUtf8(out, outPtr - out)) << "byte " << byte;
    }
    iconv_close(toUtf8);
    // Many bytes at once, in order.
    EXPECT_EQ(platform::fromWindows1251("\xcf\xf0\xe8\xe2\xe5\xf2, \xa8\xb8 \xb9 1"),
              QStringLiteral("Привет, Ёё № 1"));
}
#endif
