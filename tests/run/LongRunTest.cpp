// SPDX-License-Identifier: GPL-3.0-or-later
// A test of 5 000 questions, some with pictures, driven to its end by clicks: what the run
// holds must not grow with the number of questions answered. Leaks are LeakSanitizer's to
// find, in the asan build.

#include "runningtest.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
#define MCTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MCTEST_ASAN 1
#endif
#endif
#ifdef MCTEST_ASAN
// From the sanitizer runtime; gcc ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#if defined(_WIN32)
// psapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#endif

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

constexpr int questionCount = 5000;
const char* const pictures[] = {"wide.png", "tall.jpg", "small.bmp", "Sub\\Mixed.PNG"};

// Question n (from 1) has n % 4 + 1 answers worth 0, 1, 2 and 3; every tenth has a picture.
QString longTest() {
    QString text = QStringLiteral("Длинный тест\nПять тысяч вопросов.\n.\nВсе\n0\n.\n");
    for (int n = 1; n <= questionCount; ++n) {
        text += QStringLiteral("Вопрос номер %1: сколько будет %1 + 1?\n").arg(n);
        if (n % 10 == 0)
            text += QStringLiteral("\\%1\n").arg(QLatin1String(pictures[n / 10 % 4]));
        else
            text += QStringLiteral(".\n");
        const int answers = n % 4 + 1;
        for (int a = 0; a < answers; ++a)
            text += QStringLiteral("Ответ %1\n%2%3\n")
                        .arg(n + a)
                        .arg(a + 1 == answers ? '.' : ',')
                        .arg(a);
    }
    return text;
}

#if defined(_WIN32)
// Every handle counts: a file, a thread, an event or a timer kept for each question.
qsizetype openFiles() {
    DWORD handles = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &handles) ? qsizetype(handles) : -1;
}

std::size_t heapInUse() {
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return used;
}

long residentPages() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)
               ? long(counters.WorkingSetSize / 4096)
               : 0;
}
#else
qsizetype openFiles() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

std::size_t heapInUse() {
#ifdef MCTEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

long residentPages() {
    long size = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident;
}
#endif

struct Held {
    qsizetype objects = 0; // QObjects under the window
    qsizetype widgets = 0; // every widget of the application
    qsizetype files = 0;   // open file descriptors, or Windows' handles
    std::size_t heap = 0;  // bytes allocated and not freed
    long rssPages = 0;

    static Held now(const Form1& form) {
        Held held;
        held.objects = form.form.widget()->findChildren<QObject*>().size();
        held.widgets = QApplication::allWidgets().size();
        held.files = openFiles();
        held.heap = heapInUse();
        held.rssPages = residentPages();
        return held;
    }
};

} // namespace

TEST(LongRun, FiveThousandQuestionsToTheEndHoldNoMoreThanOne) {
    RunningTest run([](const TestFolder& folder) {
        folder.writeTest(longTest());
        folder.writePicture(QStringLiteral("wide.png"), 800, 200);
        folder.writePicture(QStringLiteral("tall.jpg"), 150, 600);
        folder.writePicture(QStringLiteral("small.bmp"), 60, 40);
        folder.writePicture(QStringLiteral("sub/mixed.png"), 390, 217);
    });
    ASSERT_TRUE(run.started()) << run.reports().join("|").toStdString();
    Form1& form = run.form();

    run.clickOk();
    int expectedTotal = 0;
    int picturesShown = 0;
    std::map<int, Held> at;
    for (int n = 1; n <= questionCount; ++n) {
        ASSERT_EQ(form.questionNo, n);
        if (n == 1000 || n == 2000 || n == 4000 || n == questionCount)
            at[n] = Held::now(form);
        picturesShown += form.Image1.visible() ? 1 : 0;
        // The last answer, worth answers - 1 points.
        const int answers = n % 4 + 1;
        run.choose(answers);
        expectedTotal += answers - 1;
        run.clickOk();
    }
    EXPECT_TRUE(run.reports().isEmpty()) << run.reports().join("|").toStdString();
    EXPECT_EQ(form.Command1.tag(), QStringLiteral("2"));
    EXPECT_EQ(form.sumPoints, expectedTotal);
    EXPECT_EQ(picturesShown, questionCount / 10);
    EXPECT_FALSE(form.testFile.isOpen());

    // Counted things stay exactly as they were after the first thousand questions.
    EXPECT_EQ(at[questionCount].objects, at[1000].objects);
    EXPECT_EQ(at[questionCount].widgets, at[1000].widgets);
    EXPECT_EQ(at[questionCount].files, at[1000].files);

    const auto growth = [&](int from, int to) {
        return static_cast<long long>(at[to].heap) - static_cast<long long>(at[from].heap);
    };
    const long page = 4096;
    RecordProperty("heap_growth_1000_2000", std::to_string(growth(1000, 2000)));
    RecordProperty("heap_growth_4000_5000", std::to_string(growth(4000, questionCount)));
    RecordProperty("rss_growth_1000_2000",
                   std::to_string((at[2000].rssPages - at[1000].rssPages) * page));
    RecordProperty("rss_growth_4000_5000",
                   std::to_string((at[questionCount].rssPages - at[4000].rssPages) * page));
    // Four thousand questions of about 100 bytes each: anything kept per question, a line or
    // a text, would grow the heap by hundreds of kilobytes.
    EXPECT_LT(growth(1000, questionCount), 64 * 1024);
}
