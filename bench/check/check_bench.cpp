// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up check's cost as the test file grows, side by side with iconv converting the
// same file from Windows-1251 to UTF-8, and its peak memory, which must not grow with the
// file since the file is streamed.
//   check_bench [ROUNDS]
#include "testfile/grammar.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A test of count questions of four answers each, about 320 bytes a question, in
// Windows-1251 with CR LF.
QByteArray generatedTest(int count) {
    QString text = QStringLiteral("Большой тест\r\nОписание теста.\r\n.\r\nОтлично\r\n30000\r\n"
                                  "Хорошо\r\n20000\r\nПлохо\r\n0\r\n.\r\n");
    for (int q = 0; q < count; ++q) {
        text += QStringLiteral("Вопрос %1: сколько будет %1 плюс %1? Выберите правильный ответ "
                               "из предложенных ниже.\r\nВторая строка вопроса.\r\n.\r\n")
                    .arg(q);
        for (int a = 0; a < 4; ++a)
            text +=
                QStringLiteral("Ответ %1: число %2, записанное словами\r\n").arg(a).arg(2 * q + a) +
                (a < 3 ? QLatin1Char(',') : QLatin1Char('.')) + QString::number(a) +
                QStringLiteral("\r\n");
    }
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

double checkMs(const QString& path) {
    const auto start = Clock::now();
    const testfile::Summary summary = testfile::checkWholeFile(path);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (summary.questions <= 0)
        std::abort();
    return ms;
}

double iconvMs(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"iconv", "-f", "WINDOWS-1251", "-t", "UTF-8", path.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "iconv", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return ms;
}

long statusKiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            value = std::atol(line + std::strlen(field));
    if (status)
        std::fclose(status);
    return value;
}

// Peak resident memory added by one check, in KiB, measured in a child of its own.
long checkPeakKiB(const QString& path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        const long before = statusKiB("VmHWM:");
        testfile::checkWholeFile(path);
        const long extra = statusKiB("VmHWM:") - before;
        (void)!write(pipeFds[1], &extra, sizeof extra);
        _exit(0);
    }
    long extra = -1;
    (void)!read(pipeFds[0], &extra, sizeof extra);
    waitpid(pid, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return extra;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    QTemporaryDir dir;
    std::printf("%10s %10s %10s %10s %8s %11s %12s\n", "questions", "MiB", "check ms", "iconv ms",
                "ratio", "check ms/MiB", "peak KiB");
    // 32 767 questions is the most a test can hold: the question number is 16-bit.
    for (const int count : {10, 1000, 10000, 32767}) {
        const QString path = dir.filePath(QStringLiteral("test-%1.txt").arg(count));
        const QByteArray bytes = generatedTest(count);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        // Warm the page cache for both.
        checkMs(path);
        iconvMs(path.toStdString());
        std::vector<double> check;
        std::vector<double> iconv;
        for (int round = 0; round < rounds; ++round) {
            check.push_back(checkMs(path));
            iconv.push_back(iconvMs(path.toStdString()));
        }
        const double mib = double(bytes.size()) / (1024 * 1024);
        std::printf("%10d %10.2f %10.2f %10.2f %8.2f %11.2f %12ld\n", count, mib, median(check),
                    median(iconv), median(check) / median(iconv), median(check) / mib,
                    checkPeakKiB(path));
    }
    return 0;
}
