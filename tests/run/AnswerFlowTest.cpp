// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/fatalreport.h"
#include "runningtest.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <optional>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using testsupport::RunningTest;

namespace {

const QString threeQuestions =
    QStringLiteral("Тест\nОписание\n.\nОтлично\n12\nХорошо\n6\nПлохо\n0\n.\n"
                   "Первый?\n.\nА\n,1\nБ\n,5\nВ\n.2\n"
                   "Второй?\n.\nА\n,3\nБ\n.0\n"
                   "Третий?\n.\nА\n,0\nБ\n,0\nВ\n,0\nГ\n.7\n");

QString resultText(int total, const QString& verdict) {
    return QStringLiteral("Результаты тестирования:\r\nВсего баллов: %1\r\n%2")
        .arg(QStringLiteral(" %1").arg(total), verdict);
}

// The status the application's event loop ends with once action has run in it; 99 when it
// goes on.
int exitStatusAfter(const std::function<void()>& action) {
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &timeout, [] { QCoreApplication::exit(99); });
    timeout.start(5000);
    QTimer::singleShot(0, &timeout, action);
    return QApplication::exec();
}

} // namespace

TEST(AnswerFlow, AWholeRunAddsTheChosenPointsAndShowsTheResult) {
    RunningTest run(threeQuestions);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    run.clickOk();
    EXPECT_EQ(form.Command1.tag(), QStringLiteral("1"));
    // Disabled until an answer is chosen: a click does nothing.
    EXPECT_FALSE(form.Command1.enabled());
    run.clickOk();
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1"));

    // A changed choice costs nothing: only the last one counts, when Ok is pressed.
    run.choose(1);
    run.choose(2);
    EXPECT_EQ(form.sumPoints, 0);
    EXPECT_TRUE(form.Command1.enabled());
    run.clickOk();
    EXPECT_EQ(form.sumPoints, 5);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  2"));
    EXPECT_FALSE(form.Command1.enabled());
    // The previous choice is cleared and is not counted twice.
    EXPECT_FALSE(form.Option2.value());
    run.clickOk();
    EXPECT_EQ(form.sumPoints, 5);

    run.choose(1);
    run.clickOk();
    run.choose(4);
    run.clickOk();
    EXPECT_EQ(form.sumPoints, 15);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Результат"));
    EXPECT_EQ(form.Command1.tag(), QStringLiteral("2"));
    EXPECT_EQ(form.Command1.caption(), QStringLiteral("Ok"));
    EXPECT_TRUE(form.Command1.enabled());
    EXPECT_EQ(form.Label1.caption(), resultText(15, QStringLiteral("Отлично")));
    EXPECT_FALSE(form.testFile.isOpen());
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(form.Option(i).visible());

    run.pause();
    run.clickOk();
    EXPECT_FALSE(form.form.widget()->isVisible());
    EXPECT_TRUE(run.reports().isEmpty());
}

TEST(AnswerFlow, OkActsOnlyOnThePhasesItKnows) {
    const struct {
        QString phase;
        bool acts;
    } cases[] = {{"0", true}, {"", false}, {"3", false}, {"00", false}, {" 0", false}};
    for (const auto& c : cases) {
        RunningTest run(threeQuestions);
        ASSERT_TRUE(run.started());
        run.form().Command1.setTag(c.phase);
        run.clickOk();
        EXPECT_EQ(run.form().form.caption(),
                  c.acts ? QStringLiteral("Вопрос  1") : QStringLiteral("Тест"))
            << c.phase.toStdString();
        EXPECT_EQ(run.form().Command1.tag(), c.acts ? QStringLiteral("1") : c.phase);
    }
}

TEST(AnswerFlow, ExitEndsTheTestAtAnyPhase) {
    // As the program runs: closing its window alone would not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const bool closeBox : {false, true})
        for (const int answered : {0, 1, 3}) {
            RunningTest run(threeQuestions);
            ASSERT_TRUE(run.started());
            run.clickOk();
            for (int i = 0; i < answered; ++i) {
                run.choose(1);
                run.clickOk();
            }
            QWidget* window = run.form().form.widget();
            const int status = exitStatusAfter([&] {
                if (closeBox)
                    window->windowHandle()->close();
                else
                    run.click(run.form().Command2);
            });
            EXPECT_EQ(status, 0) << closeBox << answered;
            // After a close box the window goes with the process.
            if (!closeBox) {
                EXPECT_FALSE(window->isVisible()) << answered;
            }
            EXPECT_NE(run.form().Label1.caption(), resultText(6, QStringLiteral("Хорошо")));
        }
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST(AnswerFlow, TrailingBlankLinesEndTheTestLikeTheEndOfTheFile) {
    const QString test = QStringLiteral("Т\n.\n.\nВ\n.\nА\n.4\n");
    // A run of blanks that goes on past the first 64 KiB read of the file.
    const QString pastTheBuffer = test + QString(64 * 1024, QLatin1Char('\n'));
    for (const QString& text : {test + QStringLiteral("\n  \n\t\n"), pastTheBuffer}) {
        RunningTest run(text);
        ASSERT_TRUE(run.started()) << run.reports().join("|").toStdString();
        run.clickOk();
        run.choose(1);
        run.clickOk();
        EXPECT_TRUE(run.reports().isEmpty()) << text.size();
        EXPECT_EQ(run.form().form.caption(), QStringLiteral("Результат")) << text.size();
        EXPECT_EQ(run.form().Label1.caption(), resultText(4, QString())) << text.size();
    }
}

TEST(AnswerFlow, BlankLinesBetweenQuestionsAcrossTheReadBufferKeepEveryQuestion) {
    // About 300 KiB, with a run of blank lines across every 64 KiB boundary of the file: the
    // look-ahead for a blank end of the test reads past the buffer there and must come back.
    constexpr qsizetype chunk = 64 * 1024;
    const QByteArray question(2000, 'x');
    QByteArray bytes = "T\r\n.\r\n.\r\n";
    int count = 0;
    for (qsizetype boundary = chunk; boundary <= 4 * chunk; boundary += chunk) {
        while (bytes.size() + 2 * question.size() < boundary)
            bytes += QByteArray::number(++count) + question + "\r\n.\r\nA\r\n,0\r\nB\r\n.1\r\n\r\n";
        while (bytes.size() < boundary + 500)
            bytes += "\r\n";
    }
    bytes += QByteArray::number(++count) + question + "\r\n.\r\nA\r\n,0\r\nB\r\n.1\r\n";
    ASSERT_GT(bytes.size(), 4 * chunk);

    RunningTest run(
        [&](const testsupport::TestFolder& folder) { folder.write("test.txt", bytes); });
    ASSERT_TRUE(run.started());
    run.clickOk();
    for (int n = 1; n <= count; ++n) {
        ASSERT_TRUE(run.reports().isEmpty()) << n << ": " << run.reports()[0].toStdString();
        ASSERT_TRUE(run.form().Label1.caption().endsWith(QString::number(n) + question + ' '))
            << "question " << n;
        run.choose(2);
        run.clickOk();
    }
    EXPECT_TRUE(run.reports().isEmpty());
    EXPECT_EQ(run.form().form.caption(), QStringLiteral("Результат"));
    EXPECT_EQ(run.form().Label1.caption(), resultText(count, QString()));
}

// 32767 is the largest total: reached, the result shows it; one past, it is reported.
TEST(AnswerFlow, ATotalBeyond32767IsReported) {
    for (const int before : {32758, 32759}) {
        RunningTest run(QStringLiteral("Т\n.\n.\nВ\n.\nА\n.9\n"));
        ASSERT_TRUE(run.started());
        run.clickOk();
        run.form().sumPoints = static_cast<std::int16_t>(before);
        run.choose(1);
        run.clickOk();
        if (before + 9 == 32767) {
            EXPECT_TRUE(run.reports().isEmpty()) << run.reports().value(0).toStdString();
            EXPECT_EQ(run.form().Label1.caption(), resultText(32767, QString()));
        } else {
            ASSERT_EQ(run.reports().size(), 1);
            EXPECT_TRUE(run.reports()[0].contains(QStringLiteral("сумма баллов больше 32767")));
        }
    }
}

#if !defined(_WIN32)
// As the program has it, with no capture: the box, stderr and the exit status. The run is a
// child process, as a report leaves the process on its way out.
TEST(AnswerFlow, AFailureDuringTheRunIsReportedInABoxAndOnStderrAndEndsWithStatus1) {
    int errFds[2];
    int boxFds[2];
    ASSERT_EQ(::pipe(errFds), 0);
    ASSERT_EQ(::pipe(boxFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(errFds[1], STDERR_FILENO);
        testsupport::TestFolder folder;
        folder.writeTest(QStringLiteral("Т\n.\n.\nВ\n.\nА\n.9\n"));
        Form1 form;
        if (!forms::dispatch([&form] { form.Initialize(); }))
            ::_exit(2);
        form.show();
        QByteArray boxText;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closer, [&boxText] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // What assistive technology is told: role, name and value (which
                // Qt gives the box's text), then the text shown.
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                boxText = QByteArray::number(accessible->role()) + '\n' +
                          accessible->text(QAccessible::Name).toUtf8() + '\n' +
                          accessible->text(QAccessible::Value).toUtf8().toPercentEncoding() + '\n' +
                          box->text().toUtf8();
                box->close();
            }
        });
        closer.start(50);
        QTimer::singleShot(0, &closer, [&form] {
            form.Command1.click();
            form.sumPoints = 32760;
            form.Option1.click();
            form.Command1.click();
        });
        const int status = QApplication::exec();
        const bool written =
            ::write(boxFds[1], boxText.constData(), boxText.size()) == boxText.size();
        ::_exit(written ? status : 3);
    }
    ::close(errFds[1]);
    ::close(boxFds[1]);
    const auto readAll = [](int fd) {
        QByteArray received;
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            received.append(chunk, n);
        ::close(fd);
        return QString::fromUtf8(received);
    };
    // stderr first: the box's text, written last, is short enough to wait in its pipe.
    const QString err = readAll(errFds[0]);
    const QString box = readAll(boxFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const QStringList told = box.split(QLatin1Char('\n'));
    ASSERT_GE(told.size(), 4) << box.toStdString();
    EXPECT_EQ(told[0].toInt(), int(QAccessible::AlertMessage)) << box.toStdString();
    EXPECT_EQ(told[1], QStringLiteral("Программа тестирования"));
    const QString text = told.mid(3).join(QLatin1Char('\n'));
    EXPECT_TRUE(QString::fromUtf8(QByteArray::fromPercentEncoding(told[2].toUtf8()))
                    .contains(QStringLiteral("сумма баллов больше 32767")))
        << told[2].toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("сумма баллов больше 32767"))) << box.toStdString();
    EXPECT_EQ(err.count(text), 1) << err.toStdString();
}
#endif

#if defined(_WIN32)
// As the program has it, with no capture: the box, stderr and the exit status. Windows has no
// fork, so GoogleTest runs the test program again for the run; it finds the files its stderr
// and the box's text go to through the environment, which the parent sets before.
TEST(AnswerFlow, AFailureDuringTheRunIsReportedInABoxAndOnStderrAndEndsWithStatus1) {
    const char* const variable = "MCTEST_FAILURE_REPORTS";
    std::optional<testsupport::TestFolder> reports;
    if (qEnvironmentVariableIsEmpty(variable)) {
        reports.emplace();
        qputenv(variable, QDir::toNativeSeparators(reports->path()).toUtf8());
    }
    const QString place = QDir::fromNativeSeparators(qEnvironmentVariable(variable));
    EXPECT_EXIT(
        {
            const int err = ::_wopen(reinterpret_cast<const wchar_t*>(
                                         QDir::toNativeSeparators(place + "/stderr.txt").utf16()),
                                     _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
            if (err < 0 || ::_dup2(err, 2) != 0)
                std::_Exit(2);
            testsupport::TestFolder folder;
            folder.writeTest(QStringLiteral("Т\n.\n.\nВ\n.\nА\n.9\n"));
            Form1 form;
            if (!forms::dispatch([&form] { form.Initialize(); }))
                std::_Exit(2);
            form.show();
            QByteArray boxText;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, &closer, [&boxText] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                    boxText = QByteArray::number(accessible->role()) + '\n' +
                              accessible->text(QAccessible::Name).toUtf8() + '\n' +
                              accessible->text(QAccessible::Value).toUtf8().toPercentEncoding() +
                              '\n' + box->text().toUtf8();
                    box->close();
                }
            });
            closer.start(50);
            QTimer::singleShot(0, &closer, [&form] {
                form.Command1.click();
                form.sumPoints = 32760;
                form.Option1.click();
                form.Command1.click();
            });
            const int status = QApplication::exec();
            QFile box(place + "/box.txt");
            const bool written =
                box.open(QIODevice::WriteOnly) && box.write(boxText) == boxText.size();
            box.close();
            std::fflush(stderr);
            std::_Exit(written ? status : 3);
        },
        ::testing::ExitedWithCode(1), "");
    qunsetenv(variable);
    const auto readBack = [&](const char* name) {
        QFile file(place + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString err = readBack("stderr.txt");
    const QString box = readBack("box.txt");
    const QStringList told = box.split(QLatin1Char('\n'));
    ASSERT_GE(told.size(), 4) << box.toStdString();
    EXPECT_EQ(told[0].toInt(), int(QAccessible::AlertMessage)) << box.toStdString();
    EXPECT_EQ(told[1], QStringLiteral("Программа тестирования"));
    const QString text = told.mid(3).join(QLatin1Char('\n'));
    EXPECT_TRUE(QString::fromUtf8(QByteArray::fromPercentEncoding(told[2].toUtf8()))
                    .contains(QStringLiteral("сумма баллов больше 32767")))
        << told[2].toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("сумма баллов больше 32767"))) << box.toStdString();
    EXPECT_EQ(err.count(text), 1) << err.toStdString();
}
#endif

TEST(AnswerFlow, TheKeyboardAloneTakesTheTest) {
    RunningTest run(threeQuestions);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    form.Command2.widget()->setFocus();
    // Return presses Ok, not the focused exit button.
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1"));
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1"));
    // Question 1 has three answers: the key 4 chooses nothing.
    run.press(Qt::Key_4);
    EXPECT_FALSE(form.Command1.enabled());
    run.press(Qt::Key_3);
    EXPECT_TRUE(form.Option3.value());
    EXPECT_EQ(form.answerNo, 3);
    run.press(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_TRUE(form.Option2.value());
    run.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.sumPoints, 5);

    // Arrow keys and Space, as Qt gives them, choose too.
    form.Option1.widget()->setFocus();
    run.press(Qt::Key_Space);
    EXPECT_TRUE(form.Option1.value());
    EXPECT_TRUE(form.Command1.enabled());
    run.press(Qt::Key_Down);
    EXPECT_TRUE(form.Option2.value());
    EXPECT_EQ(form.answerNo, 2);
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.sumPoints, 5);

    run.press(Qt::Key_4);
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Результат"));
    EXPECT_EQ(form.Label1.caption(), resultText(12, QStringLiteral("Отлично")));
    // Return held down from the last question on: its repeats do not close the result.
    QWindow* window = form.form.widget()->windowHandle();
    QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, Qt::Key_Return, Qt::NoModifier, QString(), false);
    EXPECT_TRUE(form.form.widget()->isVisible());
    run.pause();
    run.press(Qt::Key_Return);
    EXPECT_FALSE(form.form.widget()->isVisible());
}

TEST(AnswerFlow, EachNewTextTakesTheFocusAndExitNeverDoes) {
    RunningTest run(threeQuestions);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    form.form.widget()->activateWindow();
    // The intro: Ok has the focus and tells a screen reader the description.
    EXPECT_TRUE(form.Command1.hasFocus());
    const auto okDescription = [&] { return form.Command1.widget()->accessibleDescription(); };
    EXPECT_EQ(okDescription(), QStringLiteral("Описание\r\n"));
    run.press(Qt::Key_Space);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1"));
    EXPECT_TRUE(form.Label1.hasFocus());
    EXPECT_EQ(okDescription(), QString());
    // A Space on the question does not press "Выход", nor choose anything.
    run.press(Qt::Key_Space);
    EXPECT_TRUE(form.form.widget()->isVisible());
    EXPECT_FALSE(form.Command1.enabled());
    // Tab goes on to the first answer, as the design's Tab order begins.
    run.press(Qt::Key_Tab);
    EXPECT_TRUE(form.Option1.hasFocus());
    run.press(Qt::Key_Space);
    EXPECT_TRUE(form.Option1.value());
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  2"));
    EXPECT_TRUE(form.Label1.hasFocus());

    // Chosen by key, the answer takes the focus; a key with no answer leaves it.
    run.press(Qt::Key_2);
    EXPECT_TRUE(form.Option2.hasFocus());
    run.press(Qt::Key_3);
    EXPECT_TRUE(form.Option2.hasFocus());
    // Ok pressed from the focused Ok, which is disabled on the way.
    form.Command1.setFocus();
    run.press(Qt::Key_Space);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  3"));
    EXPECT_TRUE(form.Label1.hasFocus());
    run.press(Qt::Key_4, Qt::KeypadModifier);
    EXPECT_TRUE(form.Option4.hasFocus());
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Результат"));
    EXPECT_TRUE(form.Label1.hasFocus());
    // Space on the result ends nothing; Enter ends the test.
    run.press(Qt::Key_Space);
    EXPECT_TRUE(form.form.widget()->isVisible());
    run.press(Qt::Key_Return);
    EXPECT_FALSE(form.form.widget()->isVisible());
}

// At the last question, a double click on "Дальше" or Enter twice as fast shows the result
// and leaves it on screen; a press after the double-click interval ends the test.
TEST(AnswerFlow, ADoublePressAtTheLastQuestionLeavesTheResult) {
    const QString lastQuestion = QStringLiteral("Тест\nОписание\n.\nДа\n0\n.\nВопрос?\n.\nА\n.4\n");
    const struct {
        const char* name;
        std::function<void(RunningTest&)> doublePress;
    } cases[] = {
        {"double click",
         [](RunningTest& run) {
             QWidget* window = run.form().form.widget();
             QWidget* ok = run.form().Command1.widget();
             QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                ok->mapTo(window, ok->rect().center()));
         }},
        {"two clicks", [](RunningTest& run) { run.clickOk(), run.clickOk(); }},
        {"two Returns",
         [](RunningTest& run) { run.press(Qt::Key_Return), run.press(Qt::Key_Return); }},
        {"keypad Enter, then a click",
         [](RunningTest& run) { run.press(Qt::Key_Enter, Qt::KeypadModifier), run.clickOk(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningTest run(lastQuestion);
        ASSERT_TRUE(run.started());
        Form1& form = run.form();
        run.clickOk();
        run.choose(1);
        c.doublePress(run);
        EXPECT_EQ(form.form.caption(), QStringLiteral("Результат"));
        EXPECT_EQ(form.Label1.caption(), resultText(4, QStringLiteral("Да")));
        EXPECT_TRUE(form.form.widget()->isVisible());
        run.pause();
        run.press(Qt::Key_Return);
        EXPECT_FALSE(form.form.widget()->isVisible());
    }
}

// Only a press that follows a press of the same button is held back: a student quick with the
// keys goes on at once after choosing, and Ok on the intro is pressed as it shows.
TEST(AnswerFlow, QuickPressesWithAChoiceBetweenAreEachTaken) {
    RunningTest run(threeQuestions);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    run.press(Qt::Key_Return);
    run.press(Qt::Key_2);
    run.press(Qt::Key_Return);
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  2"));
    run.choose(1);
    run.clickOk();
    EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  3"));
    run.press(Qt::Key_1);
    run.clickOk();
    EXPECT_EQ(form.form.caption(), QStringLiteral("Результат"));
    EXPECT_EQ(form.sumPoints, 8);
}

// The answer keys on the main keyboard and on the keypad, each choosing its own answer, and
// none past the four; with Ctrl or Alt held (a desktop's shortcut), nothing. Enter in each
// of its forms then presses Ok.
TEST(AnswerFlow, AnswerKeysInEachFormChooseTheirOwnAnswer) {
    QString text = QStringLiteral("Тест\nОписание\n.\nВсе\n0\n.\n");
    for (int q = 1; q <= 4; ++q)
        text += QStringLiteral("Вопрос %1?\n.\nА\n,1\nБ\n,2\nВ\n,4\nГ\n.8\n").arg(q);
    RunningTest run(text);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    run.press(Qt::Key_Return);
    ASSERT_EQ(form.form.caption(), QStringLiteral("Вопрос  1"));
    for (const auto keypad : {Qt::NoModifier, Qt::KeypadModifier})
        for (const int k : {4, 1, 3, 2}) {
            run.press(static_cast<Qt::Key>(Qt::Key_0 + k), keypad);
            EXPECT_TRUE(form.Option(k).value()) << k << " " << keypad;
            EXPECT_EQ(form.answerNo, k) << k << " " << keypad;
        }
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } ignored[] = {
        {Qt::Key_0, Qt::NoModifier},
        {Qt::Key_5, Qt::NoModifier},
        {Qt::Key_0, Qt::KeypadModifier},
        {Qt::Key_5, Qt::KeypadModifier},
        {Qt::Key_3, Qt::ControlModifier},
        {Qt::Key_4, Qt::AltModifier},
        {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier},
    };
    for (const auto& i : ignored) {
        run.press(i.key, i.modifiers);
        EXPECT_EQ(form.answerNo, 2) << i.key << " " << i.modifiers;
        EXPECT_TRUE(form.Option2.value()) << i.key << " " << i.modifiers;
    }
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int points; // after this Ok
    } enters[] = {
        {Qt::Key_Return, Qt::NoModifier, 2},
        {Qt::Key_Enter, Qt::KeypadModifier, 2 + 1},
        {Qt::Key_Enter, Qt::NoModifier, 2 + 1 + 8},
    };
    int question = 1;
    const int answers[] = {1, 4};
    for (const auto& e : enters) {
        run.pause();
        run.press(e.key, e.modifiers);
        EXPECT_EQ(form.sumPoints, e.points) << e.key << " " << e.modifiers;
        EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  %1").arg(++question));
        if (question <= 3)
            run.press(static_cast<Qt::Key>(Qt::Key_0 + answers[question - 2]));
    }
}
