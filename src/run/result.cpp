// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/numbers.h"
#include "window/form1.h"

// The total and the verdict of the first of levels 1 to 3 whose minimum it reaches, else
// level 4, whatever level 4's own minimum.
void Form1::itog() {
    QString text = QStringLiteral("Результаты тестирования:\r\nВсего баллов: ") +
                   testfile::numberText(sumPoints);
    int i = 1;
    while (sumPoints < levelMin(i) && i < 4)
        ++i;
    text += QStringLiteral("\r\n") + levelText(i);
    Label1.setCaption(text);
}
