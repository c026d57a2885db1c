// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"
#include "window/form1.h"

#include <gtest/gtest.h>

TEST(Result, VerdictIsTheFirstOfLevelsOneToThreeReachedElseLevelFour) {
    using Mins = std::array<std::int16_t, 4>;
    const std::array<QString, 4> texts = {QStringLiteral("Отлично"), QStringLiteral("Хорошо"),
                                          QStringLiteral("Удовлетворительно"),
                                          QStringLiteral("Плохо")};
    const struct {
        const char* name;
        Mins mins;
        std::int16_t total;
        QString verdict;
    } cases[] = {
        {"a total equal to a minimum reaches it", {10, 5, 0, 0}, 10, texts[0]},
        {"between the first and second", {10, 5, 0, 0}, 7, texts[1]},
        {"between the second and third", {10, 5, 0, 0}, 3, texts[2]},
        {"below the first three is level four", {10, 5, 1, 0}, 0, texts[3]},
        {"level four whatever its own minimum", {10, 5, 1, 50}, 0, texts[3]},
        {"negative totals and minima", {10, 5, -5, 0}, -5, texts[2]},
        {"negative totals below everything", {10, 5, -5, 0}, -6, texts[3]},
    };
    for (const auto& c : cases) {
        Form1 form;
        form.levelTexts = texts;
        form.levelMins = c.mins;
        form.sumPoints = c.total;
        form.itog();
        EXPECT_EQ(form.Label1.caption(),
                  QStringLiteral("Результаты тестирования:\r\nВсего баллов: ") +
                      (c.total < 0 ? QString() : QStringLiteral(" ")) + QString::number(c.total) +
                      QStringLiteral("\r\n") + c.verdict)
            << c.name;
    }
}

TEST(Result, FewerThanFourLevelsLeaveTheVerdictLineEmptyBelowThem) {
    Form1 form;
    form.levelTexts = {QStringLiteral("Отлично"), QStringLiteral("Хорошо")};
    form.levelMins = {8, 4, 0, 0};
    form.sumPoints = 3;
    form.itog();
    // Entry 3 is empty with minimum 0, and 3 reaches it.
    EXPECT_EQ(form.Label1.caption(),
              QStringLiteral("Результаты тестирования:\r\nВсего баллов:  3\r\n"));
}
