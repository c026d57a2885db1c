// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows command that recodes a test file to UTF-8, as a teacher pastes it.

#include "platform/console.h"

#include <gtest/gtest.h>

TEST(RecodeCommand, PowerShellReadsTheCodePageAndWritesUtf8InPlace) {
    const struct {
        const char* name;
        QString path;
        int codePage;
        QString expected;
    } cases[] = {
        {"KOI8-R, a Russian name with spaces", QStringLiteral(R"x(C:\Тесты\мой тест\test.txt)x"),
         20866,
         QStringLiteral(R"x(powershell -NoProfile -Command "[IO.File]::WriteAllText()x"
                        R"x('C:\Тесты\мой тест\test.txt', [IO.File]::ReadAllText()x"
                        R"x('C:\Тесты\мой тест\test.txt', [Text.Encoding]::GetEncoding(20866)), )x"
                        R"x((New-Object Text.UTF8Encoding))")x")},
        // PowerShell ends a quoted string at a typographic quote too.
        {"DOS 866, quotes in the name", QStringLiteral(R"x(D:\O'Neil’s\test.txt)x"), 866,
         QStringLiteral(R"x(powershell -NoProfile -Command "[IO.File]::WriteAllText()x"
                        R"x('D:\O''Neil’’s\test.txt', [IO.File]::ReadAllText()x"
                        R"x('D:\O''Neil’’s\test.txt', [Text.Encoding]::GetEncoding(866)), )x"
                        R"x((New-Object Text.UTF8Encoding))")x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::powershellRecodeCommand(c.path, c.codePage), c.expected) << c.name;
}
