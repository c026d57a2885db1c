// SPDX-License-Identifier: GPL-3.0-or-later
// Test files as they arrive from many hands and editors: whatever they hold, the program
// either shows the test or reports, once and clearly, what is wrong and where; only regular
// files are read, so nothing blocks.

#include "platform/files.h"
#include "runningtest.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

constexpr qsizetype tenMegabytes = 10 * 1024 * 1024;

// A literal's bytes, NULs included.
template <std::size_t n> QByteArray bytes(const char (&literal)[n]) {
    return QByteArray(literal, n - 1);
}

// Answers every question with its first answer and returns the result text.
QString runToTheEnd(RunningTest& run) {
    Form1& form = run.form();
    run.clickOk();
    for (int guard = 0; form.Command1.tag() == QLatin1String("1") && guard < 100; ++guard) {
        run.choose(1);
        run.clickOk();
    }
    return form.Label1.caption();
}

QString resultWith(int total) {
    return QStringLiteral("Всего баллов: ") + QStringLiteral(" %1").arg(total);
}

} // namespace

TEST(HostileFiles, FaultyContentIsReportedAtItsLineBeforeTheTestBegins) {
    const QByteArray huge(tenMegabytes, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        QString line;
        QString says;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("test.txt"), QStringLiteral("файл теста пуст")},
        {"only a title", QByteArray("Test\r\n"), QStringLiteral("строка 1"),
         QStringLiteral("описание теста так и не завершено")},
        {"a 10 MB single line", huge, QStringLiteral("строка 1"),
         QStringLiteral("название теста длиннее 100000 знаков")},
        // Texts past 100 000 characters, at the line that passes the bound.
        {"a description that passes the bound on its third line",
         "T\r\n" + QByteArray(50000, 'x') + "\r\n" + QByteArray(49990, 'x') + "\r\n" +
             QByteArray(20, 'x') + "\r\n.\r\n",
         QStringLiteral("строка 4"), QStringLiteral("описание теста длиннее 100000 знаков")},
        {"a level text one character too long",
         "T\r\n.\r\n" + QByteArray(100001, 'x') + "\r\n0\r\n.\r\n", QStringLiteral("строка 3"),
         QStringLiteral("текст уровня длиннее 100000 знаков")},
        {"a question of 40 MB",
         "T\r\n.\r\n.\r\n" + QByteArray(4 * tenMegabytes, 'x') + "\r\n.\r\nA\r\n.1\r\n",
         QStringLiteral("строка 4"), QStringLiteral("текст вопроса длиннее 100000 знаков")},
        {"an answer one character too long over two lines",
         "T\r\n.\r\n.\r\nQ\r\n.\r\n" + QByteArray(60000, 'x') + "\r\n" + QByteArray(40000, 'x') +
             "\r\n.1\r\n",
         QStringLiteral("строка 7"), QStringLiteral("текст ответа длиннее 100000 знаков")},
        {"a 10 MB line where a number belongs", "T\r\n.\r\nLevel\r\n" + huge + "\r\n.\r\n",
         QStringLiteral("строка 4"), QStringLiteral("минимальный балл")},
        {"a 10 MB line where points belong", "T\r\n.\r\n.\r\nQ\r\n.\r\nA\r\n," + huge + "\r\n",
         QStringLiteral("строка 7"), QStringLiteral("нет цифры от 0 до 9")},
        {"nul bytes where points belong", bytes("T\r\n.\r\n.\r\nQ\r\n.\r\nA\r\n,\0\r\n"),
         QStringLiteral("строка 7"), QStringLiteral("нет цифры от 0 до 9")},
    };
    for (const auto& c : cases) {
        RunningTest run([&](const TestFolder& folder) { folder.write("test.txt", c.bytes); });
        EXPECT_FALSE(run.started()) << c.name;
        ASSERT_EQ(run.reports().size(), 1) << c.name;
        const QString report = run.reports().first();
        EXPECT_TRUE(report.contains(c.line)) << c.name << ": " << report.left(300).toStdString();
        EXPECT_TRUE(report.contains(c.says)) << c.name << ": " << report.left(300).toStdString();
        // A line quoted in the report is cut short: an error box cannot show 10 MB.
        EXPECT_LT(report.size(), 1000) << c.name;
    }
}

// A text right at the bound of 100 000 characters, a question over two lines with the space
// that joins them, is taken and shown whole.
TEST(HostileFiles, ATextOfExactlyTheBoundIsShown) {
    RunningTest run("T\nD\n.\nL\n0\n.\n" + QString(50000, QLatin1Char('x')) + "\n" +
                    QString(49999, QLatin1Char('y')) + "\n.\nA\n.1\n");
    ASSERT_TRUE(run.started()) << run.reports().value(0).left(300).toStdString();
    run.clickOk();
    // Each line of a question is followed by a space, the last one too.
    EXPECT_EQ(run.form().Label1.caption(),
              QString(50000, QLatin1Char('x')) + " " + QString(49999, QLatin1Char('y')) + " ");
    EXPECT_EQ(run.form().form.caption(), QStringLiteral("Вопрос  1"));
}

TEST(HostileFiles, SoundTestsInOddBytesAreShownAndRunToTheEnd) {
    const QByteArray utf8Question = QStringLiteral("Вопрос").toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
        QString caption;
        QString question;
        int total;
    } cases[] = {
        {"every kind of line end, mixed",
         QByteArray("Mixed\r\n.\n.\rQ1\n.\r\nA\r,3\nB\r\n.0\rQ2\r\n.\nA\n.4\r\n"),
         QStringLiteral("Mixed"), QStringLiteral("Q1 "), 7},
        {"nul bytes inside the text", bytes("T\0t\r\n.\r\n.\r\nQ\0\r\n.\r\nA\r\n.2\r\n"),
         QString::fromLatin1("T\0t", 3), QString::fromLatin1("Q\0 ", 3), 2},
        // One byte that is not UTF-8 makes the whole file Windows-1251, as a test set from an
        // old Windows machine is: the UTF-8 letters then read as pairs of other letters.
        {"invalid UTF-8 in a file that is mostly UTF-8",
         "T\r\n.\r\n.\r\n" + utf8Question + "\xff\r\n.\r\nA\r\n.5\r\n", QStringLiteral("T"),
         testsupport::referenceCp1251(utf8Question + "\xff "), 5},
    };
    for (const auto& c : cases) {
        RunningTest run([&](const TestFolder& folder) { folder.write("test.txt", c.bytes); });
        ASSERT_TRUE(run.started()) << c.name << ": " << run.reports().join("|").toStdString();
        EXPECT_EQ(run.form().form.caption(), c.caption) << c.name;
        run.clickOk();
        EXPECT_EQ(run.form().Label1.caption(), c.question) << c.name;
        EXPECT_TRUE(runToTheEnd(run).contains(resultWith(c.total))) << c.name;
        EXPECT_TRUE(run.reports().isEmpty()) << c.name;
    }
}

#if !defined(_WIN32)
TEST(HostileFiles, WhatIsNoRegularFileIsReportedWithoutBeingRead) {
    const struct {
        const char* name;
        std::function<void(const TestFolder&)> make;
        QString says;
    } cases[] = {
        {"a folder", [](const TestFolder& f) { QDir(f.path()).mkdir("test.txt"); },
         QStringLiteral("папка")},
        {"a FIFO nobody writes to",
         [](const TestFolder& f) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.filePath("test.txt")).constData(), 0600), 0);
         },
         QStringLiteral("не обычный файл")},
        {"a link to /dev/zero",
         [](const TestFolder& f) { ASSERT_TRUE(QFile::link("/dev/zero", f.filePath("test.txt"))); },
         QStringLiteral("не обычный файл")},
        {"a link to a folder",
         [](const TestFolder& f) { ASSERT_TRUE(QFile::link(f.path(), f.filePath("test.txt"))); },
         QStringLiteral("папка")},
        {"a link to nothing",
         [](const TestFolder& f) {
             ASSERT_TRUE(QFile::link(f.filePath("gone.txt"), f.filePath("test.txt")));
         },
         QStringLiteral("не найден")},
    };
    for (const auto& c : cases) {
        RunningTest run(c.make);
        EXPECT_FALSE(run.started()) << c.name;
        ASSERT_EQ(run.reports().size(), 1) << c.name;
        EXPECT_TRUE(run.reports().first().contains(c.says))
            << c.name << ": " << run.reports().first().toStdString();
        EXPECT_TRUE(run.reports().first().contains(run.folder().filePath("test.txt")))
            << c.name << ": " << run.reports().first().toStdString();
    }
}

#endif

#if defined(_WIN32)
// Of the things above, a folder is what Windows can put under the test's name.
TEST(HostileFiles, AFolderUnderTheTestsNameIsReportedWithoutBeingRead) {
    RunningTest run([](const TestFolder& f) { QDir(f.path()).mkdir("test.txt"); });
    EXPECT_FALSE(run.started());
    ASSERT_EQ(run.reports().size(), 1);
    EXPECT_TRUE(run.reports().first().contains(QStringLiteral("папка")))
        << run.reports().first().toStdString();
    EXPECT_TRUE(
        run.reports().first().contains(platform::shownPath(run.folder().filePath("test.txt"))))
        << run.reports().first().toStdString();
}
#endif

// Linux only: Windows' way to deny reading, a file's ACL, Wine does not enforce.
#if !defined(_WIN32)
// Root reads every file whatever its permissions, so the start-up runs in a child process
// that has become the unprivileged user "nobody" and owns a file it may not read.
TEST(HostileFiles, AFileWithoutReadPermissionIsReported) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        QByteArray out;
        {
            RunningTest run([](const TestFolder& folder) {
                const QString path =
                    folder.write("test.txt", "T\r\n.\r\n.\r\nQ\r\n.\r\nA\r\n.1\r\n");
                ::chmod(QFile::encodeName(path).constData(), 0200);
            });
            out = (run.started() ? QByteArray("started") : QByteArray("not started")) + '\n' +
                  run.reports().join('\n').toUtf8() + '\n' +
                  run.folder().filePath("test.txt").toUtf8();
        }
        const bool written = ::write(pipeFds[1], out.constData(), out.size()) == out.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeFds[1]);
    QByteArray received;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        received.append(chunk, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    const QStringList lines = QString::fromUtf8(received).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << received.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("not started"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("нет прав на чтение"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(lines[2])) << lines[1].toStdString();
}
#endif
