// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure.h"
#include "testfile/grammar.h"
#include "testfile/numbers.h"
#include "window/form1.h"

#include <Qt>

// The Ok button by its phase, kept as text in its Tag: "0" the intro, "1" a question,
// "2" the result. Each new question and the result put the focus on their text, so that a
// screen reader reads it out; disabling Ok would otherwise pass the focus on to "Выход",
// where a Space meant for the answers ends the test.
void Form1::Command1_Click() {
    const QString phase = Command1.tag();
    if (phase == QLatin1String("0")) {
        Command1.setAccessibleDescription(QString());
        Command1.setEnabled(false);
        resetForm();
        voprosToScr();
        Label1.setFocus();
        Command1.setTag(QStringLiteral("1"));
        Command1.setCaption(QStringLiteral("Дальше"));
    } else if (phase == QLatin1String("1")) {
        const auto sum = testfile::addInt16(sumPoints, answerPoints(answerNo));
        if (!sum)
            throw platform::Failure(QStringLiteral("сумма баллов больше 32767"));
        sumPoints = *sum;
        Command1.setEnabled(false);
        resetForm();
        if (testfile::testEnds(testFile)) {
            testFile.close();
            Command1.setCaption(QStringLiteral("Ok"));
            form.setCaption(QStringLiteral("Результат"));
            Command1.setTag(QStringLiteral("2"));
            Command1.setEnabled(true);
            Label1.setAccessibleName(QString());
            itog();
            Label1.setFocus();
        } else {
            voprosToScr();
            Label1.setFocus();
        }
    } else if (phase == QLatin1String("2")) {
        form.unload();
    }
}

void Form1::Option_Click(int k) {
    answerNo = static_cast<std::int16_t>(k);
    Command1.setEnabled(true);
}

void Form1::connectEvents() {
    Command1.onClick([this] { Command1_Click(); });
    Command2.onClick([this] { Command2_Click(); });
    form.onCloseBox([this] { Command2_Click(); });
    for (int k = 1; k <= 4; ++k) {
        Option(k).onClick([this, k] { Option_Click(k); });
        // The keys 1 to 4 choose an answer as a click on it would; a hidden one ignores them.
        const auto key = static_cast<Qt::Key>(Qt::Key_1 + k - 1);
        for (const auto modifier : {Qt::NoModifier, Qt::KeypadModifier})
            form.onKey(modifier | key, [this, k] { Option(k).click(); });
    }
    // Enter presses Ok wherever the focus is, whenever Ok is enabled.
    Command1.setDefault(true);
}
