// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"
#include "window/form1.h"

#include <gtest/gtest.h>

// The form is filled by hand and `itog` called directly, with no test file and no clicks. With
// minima 10, 5, 1 and 50, a total of 0 misses the first three and gets level four, though it is
// below 50 as well.
TEST(Result, VerdictIsTheFirstOfLevelsOneToThreeReachedElseLevelFour) {
    using Mins = std::array<std::int16_t, 4>;
    // The caption as the student reads it: a total of 0 or more gets a space before it.
    const struct {
        const char* name;
        // In the order of the levels, best first. The first three are compared with the total in
        // turn; the fourth has no say in the verdict.
        Mins mins;
        std::int16_t total;
        const char* caption;
    } cases[] = {
        {"a total equal to a minimum reaches it",
         {10, 5, 0, 0},
         10,
         "Результаты тестирования:\r\nВсего баллов:  10\r\nОтлично"},
        {"one below a minimum falls short of it",
         {10, 5, 0, 0},
         9,
         "Результаты тестирования:\r\nВсего баллов:  9\r\nХорошо"},
        {"the second's minimum",
         {10, 5, 0, 0},
         5,
         "Результаты тестирования:\r\nВсего баллов:  5\r\nХорошо"},
        {"one below the second's minimum",
         {10, 5, 0, 0},
         4,
         "Результаты тестирования:\r\nВсего баллов:  4\r\nУдовлетворительно"},
        {"one below zero: a minus where the space was",
         {10, 5, 0, 0},
         -1,
         "Результаты тестирования:\r\nВсего баллов: -1\r\nПлохо"},
        {"between the first and second",
         {10, 5, 0, 0},
         7,
         "Результаты тестирования:\r\nВсего баллов:  7\r\nХорошо"},
        {"between the second and third",
         {10, 5, 0, 0},
         3,
         "Результаты тестирования:\r\nВсего баллов:  3\r\nУдовлетворительно"},
        {"below the first three is level four",
         {10, 5, 1, 0},
         0,
         "Результаты тестирования:\r\nВсего баллов:  0\r\nПлохо"},
        {"level four whatever its own minimum",
         {10, 5, 1, 50},
         0,
         "Результаты тестирования:\r\nВсего баллов:  0\r\nПлохо"},
        {"negative totals and minima",
         {10, 5, -5, 0},
         -5,
         "Результаты тестирования:\r\nВсего баллов: -5\r\nУдовлетворительно"},
        {"negative totals below everything",
         {10, 5, -5, 0},
         -6,
         "Результаты тестирования:\r\nВсего баллов: -6\r\nПлохо"},
        {"the largest total",
         {10, 5, 0, 0},
         32767,
         "Результаты тестирования:\r\nВсего баллов:  32767\r\nОтлично"},
    };
    for (const auto& c : cases) {
        // A new form for each case, so that a caption left by the case before cannot pass for this
        // one's.
        Form1 form;
        form.levelTexts = {QStringLiteral("Отлично"), QStringLiteral("Хорошо"),
                           QStringLiteral("Удовлетворительно"), QStringLiteral("Плохо")};
        form.levelMins = c.mins;
        form.sumPoints = c.total;
        form.itog();
        EXPECT_EQ(form.Label1.caption(), QString::fromUtf8(c.caption)) << c.name;
    }
}

// Leaving out levels does not move the last given one down to serve as the verdict for everything
// below: the unused entries take part like the others.
TEST(Result, FewerThanFourLevelsLeaveTheVerdictLineEmptyBelowThem) {
    Form1 form;
    // The two remaining texts stay empty strings.
    form.levelTexts = {QStringLiteral("Отлично"), QStringLiteral("Хорошо")};
    form.levelMins = {8, 4, 0, 0};
    // 3 misses 8 and 4 but reaches the 0 of the third entry, whose text is empty, so the caption
    // ends right after the line break that follows the total.
    form.sumPoints = 3;
    form.itog();
    // Entry 3 is empty with minimum 0, and 3 reaches it.
    EXPECT_EQ(form.Label1.caption(),
              QStringLiteral("Результаты тестирования:\r\nВсего баллов:  3\r\n"));
}
