// SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads of a failure: the reason alone, with the file it concerns, or with the
// file and the line.

#include "platform/failure.h"

#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

#if defined(_WIN32)
#define SEPARATOR "\\"
#else
#define SEPARATOR "/"
#endif

} // namespace

TEST(Failure, TheMessageNamesTheFileAndTheLineWhereThereAreThem) {
    const QString reason = QStringLiteral("ожидалась строка «.»");
    const struct {
        const char* name;
        platform::Failure failure;
        QString message;
    } cases[] = {
        {"no file", platform::Failure(reason), reason},
        {"a whole file", platform::Failure(reason, QStringLiteral("тесты/test.txt")),
         QStringLiteral("ожидалась строка «.»: тесты" SEPARATOR "test.txt")},
        {"line 0 is no line", platform::Failure(reason, QStringLiteral("тесты/test.txt"), 0),
         QStringLiteral("ожидалась строка «.»: тесты" SEPARATOR "test.txt")},
        {"a line", platform::Failure(reason, QStringLiteral("тесты/test.txt"), 1),
         QStringLiteral("Ошибка в файле теста тесты" SEPARATOR
                        "test.txt, строка 1: ожидалась строка «.»")},
        // A "%1" in the path or the reason is no place for arg() to fill.
        {"%1 in the path and the reason",
         platform::Failure(QStringLiteral("строка «%1 %2»"), QStringLiteral("%1/test.txt"), 12),
         QStringLiteral("Ошибка в файле теста %1" SEPARATOR "test.txt, строка 12: строка «%1 %2»")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.message(), c.message) << c.name;
        EXPECT_EQ(QString::fromUtf8(c.failure.what()), c.message) << c.name;
    }
}

#if !defined(_WIN32)
// A byte of a folder's name outside UTF-8 is named by its code.
TEST(Failure, AByteOutsideUtf8InThePathIsShownByItsCode) {
    const platform::Failure failure(QStringLiteral("нет"),
                                    platform::fromDisk("/\xf2\xe5\xf1\xf2/test.txt"), 3);
    EXPECT_EQ(failure.message(),
              QStringLiteral("Ошибка в файле теста /\\xF2\\xE5\\xF1\\xF2/test.txt, строка 3: нет"));
}
#endif
