// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of a test file reaches the screen and assistive technology as written, whatever
// Qt would read in it: "&" in a button, "[*]" in a title, markup, "%1", tabs.

#include "runningtest.h"

#include <QAccessible>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

QString name(const forms::Control& control) {
    return QAccessible::queryAccessibleInterface(control.widget())->text(QAccessible::Name);
}

QString windowName(Form1& form) {
    return QAccessible::queryAccessibleInterface(form.form.widget())->text(QAccessible::Name);
}

RunningTest asWritten() {
    return RunningTest([](const TestFolder& folder) {
        QFile fixture(QStringLiteral(MCTEST_FIXTURES "/as-written.txt"));
        if (!fixture.open(QIODevice::ReadOnly))
            throw std::runtime_error("no as-written.txt");
        folder.write(QStringLiteral("test.txt"), fixture.readAll());
    });
}

// The fixture's texts, as a student must see them.
const QString title = QStringLiteral("Тест [*] & <b>проба</b> %1");
const QString description = QStringLiteral("R&D и A && B: <b>не жирный</b> %1 %2 [*]\r\n"
                                           "столбец\tстолбец &amp; &lt;i&gt;\r\n");
const QString question = QStringLiteral("Что такое R&D? <b>жирный</b> %1 [*] ");
const QString answers[] = {QStringLiteral("R&D "), QStringLiteral("A && B "),
                           QStringLiteral("Ответ А & Б "),
                           QStringLiteral("<b>жирный</b>\t%1 [*] ")};
const QString verdict = QStringLiteral("Отлично & <i>молодец</i> %1 [*]");

} // namespace

TEST(AsWritten, EveryTextIsShownAndToldAsTheFileHasIt) {
    RunningTest run = asWritten();
    ASSERT_TRUE(run.started()) << run.reports().join("|").toStdString();
    Form1& form = run.form();
    auto* label = static_cast<QLabel*>(form.Label1.widget());

    EXPECT_EQ(form.form.caption(), title);
    EXPECT_EQ(form.form.widget()->windowHandle()->title(), title);
    EXPECT_EQ(windowName(form), title);
    // A tab shows as a space, and is told as written.
    EXPECT_EQ(label->text(), QStringLiteral("R&D и A && B: <b>не жирный</b> %1 %2 [*]\r\n"
                                            "столбец столбец &amp; &lt;i&gt;\r\n"));
    EXPECT_EQ(form.Label1.caption(), description);
    EXPECT_EQ(name(form.Label1), description);
    // Read out with Ok, which has the focus.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Command1.widget())
                  ->text(QAccessible::Description),
              description);

    run.clickOk();
    EXPECT_EQ(label->text(), question);
    EXPECT_EQ(name(form.Label1), question);
    for (int i = 1; i <= 4; ++i) {
        const forms::OptionButton& option = form.Option(i);
        EXPECT_TRUE(option.visible()) << i;
        EXPECT_EQ(option.caption(), answers[i - 1]) << i;
        EXPECT_EQ(name(option), answers[i - 1]) << i;
    }
    // No letter after an "&" is a shortcut to an answer.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_B, Qt::Key_Space}) {
        run.press(key, Qt::AltModifier);
        for (int i = 1; i <= 4; ++i)
            EXPECT_FALSE(form.Option(i).value())
                << "Alt+" << QKeySequence(key).toString().toStdString() << ": " << i;
    }
    EXPECT_FALSE(form.Command1.enabled());

    run.choose(1);
    run.clickOk();
    const QString result =
        QStringLiteral("Результаты тестирования:\r\nВсего баллов:  1\r\n") + verdict;
    EXPECT_EQ(label->text(), result);
    EXPECT_EQ(name(form.Label1), result);
    EXPECT_TRUE(run.reports().isEmpty()) << run.reports().join("|").toStdString();
}
