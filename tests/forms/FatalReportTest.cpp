// SPDX-License-Identifier: GPL-3.0-or-later
// A failure raised inside an event handler is reported once, in words the student reads:
// the failure's own message, or what kind of fault it was.

#include "forms/fatalreport.h"

#include "platform/failure.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(FatalReport, AFailureInAHandlerIsReportedOnceInItsWords) {
    const struct {
        const char* name;
        std::function<void()> handler;
        QStringList reports;
    } cases[] = {
        {"nothing fails", [] {}, {}},
        {"a failure at a line",
         [] {
             throw platform::Failure(QStringLiteral("нет ответов"), QStringLiteral("test.txt"), 9);
         },
         {QStringLiteral("Ошибка в файле теста test.txt, строка 9: нет ответов")}},
        {"no memory", [] { throw std::bad_alloc(); }, {QStringLiteral("Не хватает памяти.")}},
        {"a fault of the program",
         [] { throw std::logic_error("индекс вне массива"); },
         {QStringLiteral("Внутренняя ошибка программы: индекс вне массива")}},
    };
    for (const auto& c : cases) {
        const forms::ReportCapture capture;
        EXPECT_EQ(forms::dispatch(c.handler), c.reports.isEmpty()) << c.name;
        EXPECT_EQ(capture.reports(), c.reports) << c.name;
    }
}
