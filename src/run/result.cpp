// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"
#include "testfile/numbers.h"
#include "window/form1.h"

// The total and its level's verdict.
void Form1::itog() {
    QString text = QStringLiteral("Результаты тестирования:\r\nВсего баллов: ") +
                   testfile::numberText(sumPoints);
    text += QStringLiteral("\r\n") + levelText(testfile::verdictLevel(sumPoints, levelMins));
    Label1.setCaption(text);
}
