// SPDX-License-Identifier: GPL-3.0-or-later
#include "decodehook.h"
#include "runningtest.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

const QString header = QStringLiteral("Тест\n.\n.\n");

// The expected state of one answer button after the question has been laid out.
struct Shown {
    QString caption;
    bool visible;
    // For a visible button, a value below 100 is an offset from the bottom of the text or picture,
    // and a larger one is the position itself. For a hidden button it is the position itself
    // whatever its size.
    int top;
};

} // namespace

// Each row is one question as it stands in a file. A line "." or one that starts with a backslash
// ends the question's text; after each answer comes a line of "," and its points, or "." and its
// points for the last one. Elsewhere these characters are plain text, as the second row checks
// with ",вторая" and "\ответ".
TEST(QuestionStep, BlocksAreShownWithTextPictureAndStackedAnswers) {
    const struct {
        const char* name;
        QString block;
        QString text;
        // "1" when the question has a picture and "0" when not; the picture's visibility is
        // checked against the same value.
        QString pictureTag;
        // One entry for each answer in the file. It is separate from the buttons below because
        // their number may differ: a question with one answer has one entry here, but its row also
        // checks that the second button is hidden.
        std::vector<std::int16_t> points;
        // Answers 1 to 4; a top of 0 means "right under the text or the picture".
        std::vector<Shown> answers;
    } cases[] = {
        {"no picture",
         QStringLiteral("Сколько?\n.\nДва\n,0\nТри\n.5\n"),
         QStringLiteral("Сколько? "),
         "0",
         {0, 5},
         {{QStringLiteral("Два "), true, 0}, {QStringLiteral("Три "), true, 36}}},
        {"lines of text and answers joined with spaces, markers kept as text",
         QStringLiteral("Первая\n,вторая\n.\n\\ответ\nещё\n.9 и дальше\n"),
         QStringLiteral("Первая ,вторая "),
         "0",
         {9},
         {{QStringLiteral("\\ответ ещё "), true, 0}}},
        {"a single answer shows only the first button",
         QStringLiteral("В\n.\nОдин\n.3\n"),
         QStringLiteral("В "),
         "0",
         {3},
         {{QStringLiteral("Один "), true, 0}, {QString(), false, 224}}},
        {"an answer without text stays hidden, yet has points and places the next one",
         QStringLiteral("В\n.\nА\n,1\n,2\nВ\n.3\n"),
         QStringLiteral("В "),
         "0",
         {1, 2, 3},
         {{QStringLiteral("А "), true, 0},
          {QString(), false, 224},
          {QStringLiteral("В "), true, 224 + 36}}},
        {"a picture found under a backslash name in another letter case",
         QStringLiteral("С картинкой\n\\Sub\\PIC.png\nА\n,1\nБ\n.2\n"),
         QStringLiteral("С картинкой "),
         "1",
         {1, 2},
         {{QStringLiteral("А "), true, 0}, {QStringLiteral("Б "), true, 36}}},
        {"a missing picture leaves the question without one",
         QStringLiteral("Без картинки\n\\нет.png\nА\n.4\n"),
         QStringLiteral("Без картинки "),
         "0",
         {4},
         {{QStringLiteral("А "), true, 0}}},
        {"empty question text",
         QStringLiteral(".\nА\n.1\n"),
         QString(),
         "0",
         {1},
         {{QStringLiteral("А "), true, 0}}},
    };
    for (const auto& c : cases) {
        RunningTest run([&](const TestFolder& folder) {
            // Written for every row in lower case, so the row that asks for "Sub\PIC.png" passes
            // only if letter case is ignored and the backslash separates folders.
            folder.writePicture("sub/pic.png", 60, 40);
            folder.writeTest(header + c.block);
        });
        ASSERT_TRUE(run.started()) << c.name << ": " << run.reports().join("|").toStdString();
        run.clickOk();
        // The message is built only when the check fails, and then the list has an entry, so index
        // 0 exists.
        ASSERT_TRUE(run.reports().isEmpty()) << c.name << ": " << run.reports()[0].toStdString();
        Form1& form = run.form();
        EXPECT_EQ(form.form.caption(), QStringLiteral("Вопрос  1")) << c.name;
        EXPECT_EQ(form.Label1.caption(), c.text) << c.name;
        EXPECT_EQ(form.Image1.tag(), c.pictureTag) << c.name;
        EXPECT_EQ(form.Image1.visible(), c.pictureTag == "1") << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(form.answerPoints(int(i) + 1), c.points[i]) << c.name << " answer " << i + 1;

        // Where the first answer must stand: 7 below whatever is above it. It is worked out from
        // the form's own sizes, as the label's height is not fixed here. With the 40-high picture
        // the first answer comes 7 + 40 + 7 = 54 below the label.
        const int under = c.pictureTag == "1" ? form.Image1.top() + form.Image1.height() + 7
                                              : form.Label1.top() + form.Label1.height() + 7;
        if (c.pictureTag == "1") {
            EXPECT_EQ(form.Image1.top(), form.Label1.top() + form.Label1.height() + 7) << c.name;
            EXPECT_EQ(form.Image1.width(), 60) << c.name;
            EXPECT_EQ(form.Image1.height(), 40) << c.name;
        }
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const forms::OptionButton& option = form.Option(int(i) + 1);
            const Shown& expected = c.answers[i];
            EXPECT_EQ(option.caption(), expected.caption) << c.name << " answer " << i + 1;
            EXPECT_EQ(option.visible(), expected.visible) << c.name << " answer " << i + 1;
            // An offset of 36 becomes under + 36. The answer after a hidden one expects 224 + 36 =
            // 260, which is over 100 and so is compared as it is: that answer is stacked from the
            // hidden button's place, not from the text.
            const int top =
                expected.visible && expected.top < 100 ? under + expected.top : expected.top;
            EXPECT_EQ(option.top(), top) << c.name << " answer " << i + 1;
        }
        // No answer has been chosen yet, so the button must be disabled even though its caption
        // has already changed.
        EXPECT_FALSE(form.Command1.enabled()) << c.name;
        EXPECT_EQ(form.Command1.caption(), QStringLiteral("Дальше")) << c.name;
    }
}

#if !defined(_WIN32)
TEST(QuestionStep, ThePictureNameIsLookedUpAsWrittenFirst) {
    // The name is the rest of the line, spaces and all; dropping trailing spaces as Windows
    // does is only the fallback.
    const struct {
        const char* name;
        QString line;
        // The size tells which file was found: 30x20 is " pic.png ", 60x40 is "pic.png". A default
        // QSize is invalid and stands for no picture.
        QSize shown;
    } cases[] = {
        {"spaces on both sides kept", QStringLiteral("\\ pic.png "), {30, 20}},
        {"trailing spaces dropped only where the name is not found",
         QStringLiteral("\\pic.png  "),
         {60, 40}},
        {"leading spaces are never dropped", QStringLiteral("\\  pic.png"), {}},
    };
    for (const auto& c : cases) {
        RunningTest run([&](const TestFolder& folder) {
            folder.writePicture("pic.png", 60, 40);
            QFile::rename(folder.writePicture("other.png", 30, 20), folder.filePath(" pic.png "));
            folder.writeTest(header + QStringLiteral("В\n") + c.line + QStringLiteral("\nА\n.1\n"));
        });
        ASSERT_TRUE(run.started()) << c.name;
        run.clickOk();
        const Form1& form = run.form();
        EXPECT_EQ(form.Image1.tag(), c.shown.isValid() ? "1" : "0") << c.name;
        if (c.shown.isValid()) {
            EXPECT_EQ(QSize(form.Image1.width(), form.Image1.height()), c.shown) << c.name;
        }
    }
}
#endif

#if defined(_WIN32)
// Windows gives no file a name that ends in a space, and finds one without its trailing
// spaces; leading spaces are part of the name.
TEST(QuestionStep, ThePictureNameIsFoundAsWindowsFindsIt) {
    const struct {
        const char* name;
        QString line;
        bool shown;
    } cases[] = {
        {"trailing spaces dropped", QStringLiteral("\\PIC.png  "), true},
        {"leading spaces kept", QStringLiteral("\\  pic.png"), false},
    };
    for (const auto& c : cases) {
        RunningTest run([&](const TestFolder& folder) {
            folder.writePicture("pic.png", 60, 40);
            folder.writeTest(header + QStringLiteral("В\n") + c.line + QStringLiteral("\nА\n.1\n"));
        });
        ASSERT_TRUE(run.started()) << c.name;
        run.clickOk();
        const Form1& form = run.form();
        EXPECT_EQ(form.Image1.tag(), c.shown ? "1" : "0") << c.name;
        if (c.shown) {
            EXPECT_EQ(QSize(form.Image1.width(), form.Image1.height()), QSize(60, 40)) << c.name;
        }
    }
}
#endif

TEST(QuestionStep, WhileThePictureIsReadTheWindowShowsTheNewQuestion) {
    // The screen as the window system has it, against the window as its controls stand.
    RunningTest run([](const TestFolder& folder) {
        folder.write("slow.hook", testsupport::hookPicture(300, 200));
        // The first question has no picture, so it gives a settled screen to compare with before
        // the slow one is opened.
        folder.writeTest(header +
                         QStringLiteral("Первый вопрос\n.\nДа\n,1\nНет\n.0\n"
                                        "Второй, с картинкой\n\\slow.hook\nА\n,0\nБ\n.1\n"));
    });
    ASSERT_TRUE(run.started());
    QWidget* window = run.form().form.widget();
    const auto onScreen = [&] {
        return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Paints the controls afresh into an image, whatever the screen shows. Both images are
    // converted to one format so that comparing them compares pixels.
    const auto asItStands = [&] {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    run.clickOk();
    run.choose(1);
    // Lets the repaint caused by the choice reach the screen before it is captured.
    QCoreApplication::processEvents();
    const QImage before = onScreen();
    // If the two ways of capturing differed even at rest, the comparisons made during decoding
    // would prove nothing.
    ASSERT_EQ(before, asItStands()) << "the first question is on screen";

    std::map<testsupport::DecodeHook::Stage, std::pair<QImage, QImage>> seen;
    {
        // The callback runs inside the click below, while the picture is being read. It uses local
        // variables by reference, so the hook lives only in this block. The first pair of images
        // of each stage is kept.
        const testsupport::DecodeHook hook([&](testsupport::DecodeHook::Stage stage) {
            seen.try_emplace(stage, onScreen(), asItStands());
        });
        run.clickOk();
    }
    ASSERT_EQ(run.form().form.caption(), QStringLiteral("Вопрос  2"));
    ASSERT_EQ(run.form().Image1.tag(), QStringLiteral("1"));
    // Without this check the loop below would pass with nothing captured.
    ASSERT_EQ(seen.size(), 2u) << "the picture's header and pixels were read";
    for (const auto& [stage, images] : seen) {
        const auto& [screen, controls] = images;
        // Both checks are needed: a window that had not changed at all could still match its
        // controls, and one that differs from the old question could be only partly painted.
        EXPECT_NE(screen, before) << "stage " << int(stage);
        EXPECT_EQ(screen, controls) << "stage " << int(stage);
    }
}

TEST(QuestionStep, CaptionCountsTheQuestionsShown) {
    QString text = header;
    // Ten questions take the number to two digits; the two spaces before it must remain, as in
    // "Вопрос  10".
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("В\n.\nА\n.1\n");
    RunningTest run(text);
    ASSERT_TRUE(run.started());
    run.clickOk();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(run.form().form.caption(),
                  QStringLiteral("Вопрос ") + QStringLiteral(" %1").arg(i));
        run.choose(1);
        run.clickOk();
    }
    EXPECT_EQ(run.form().form.caption(), QStringLiteral("Результат"));
}

// Question 32767 is the last that can be counted: shown, with no report; one more is
// reported at its line.
TEST(QuestionStep, FailuresDuringTheRunAreReportedWithTheLine) {
    for (const int before : {32766, 32767}) {
        RunningTest run(header + QStringLiteral("В\n.\nА\n.1\nВ\n.\nА\n.1\n"));
        ASSERT_TRUE(run.started());
        run.clickOk();
        // Sets the counter directly instead of answering thousands of questions. The next question
        // becomes 32767 in the first pass; in the second it would be 32768, which a 16-bit signed
        // number cannot hold.
        run.form().questionNo = static_cast<std::int16_t>(before);
        run.choose(1);
        run.clickOk();
        if (before == 32766) {
            EXPECT_TRUE(run.reports().isEmpty()) << run.reports().value(0).toStdString();
            EXPECT_EQ(run.form().form.caption(), QStringLiteral("Вопрос  32767"));
            continue;
        }
        ASSERT_EQ(run.reports().size(), 1);
        EXPECT_TRUE(run.reports()[0].contains(QStringLiteral("больше 32767")));
        EXPECT_TRUE(run.reports()[0].contains(QStringLiteral("строка 8")))
            << run.reports()[0].toStdString();
    }
}

#if !defined(_WIN32)
// A test set unpacked from an archive of another code page: the folder's name is not UTF-8.
// The test and its picture are found in it, and a fault names it readably.
TEST(QuestionStep, AFolderNamedOutsideUtf8HoldsTheTestAndItsPicture) {
    // Kept outside the setup function because the folder is filled in there and has to be deleted
    // by this path afterwards.
    std::filesystem::path inside;
    const auto enterNew = [&](const TestFolder& folder) {
        inside = std::filesystem::path(QFile::encodeName(folder.path()).toStdString()) /
                 "\xf2\xe5\xf1\xf2";
        std::filesystem::create_directory(inside);
        // The working directory belongs to the whole process; entering the folder makes it the
        // place where test.txt is looked for.
        std::filesystem::current_path(inside);
    };
    {
        RunningTest run([&](const TestFolder& folder) {
            folder.writePicture("pic.png", 60, 40);
            folder.writeTest(header + QStringLiteral("С картинкой\n\\PIC.PNG\nА\n.1\n"));
            enterNew(folder);
            // The files are written under ordinary names first and then moved with
            // std::filesystem, which on POSIX passes the folder's bytes on unchanged.
            for (const char* name : {"pic.png", "test.txt"})
                std::filesystem::rename(inside.parent_path() / name, inside / name);
        });
        ASSERT_TRUE(run.started()) << run.reports().join("|").toStdString();
        run.clickOk();
        ASSERT_TRUE(run.reports().isEmpty()) << run.reports()[0].toStdString();
        EXPECT_EQ(run.form().Image1.tag(), QStringLiteral("1"));
        EXPECT_EQ(QSize(run.form().Image1.width(), run.form().Image1.height()), QSize(60, 40));
        std::filesystem::remove_all(inside);
    }
    // Nothing is written this time, so the missing test.txt is the fault whose report must name
    // the folder.
    RunningTest run([&](const TestFolder& folder) { enterNew(folder); });
    EXPECT_FALSE(run.started());
    ASSERT_EQ(run.reports().size(), 1);
    // The first line of the report ends with the path. Each byte that is not UTF-8 appears there
    // as four readable characters, a backslash, "x" and two capital hex digits.
    EXPECT_TRUE(run.reports()[0]
                    .section(QLatin1Char('\n'), 0, 0)
                    .endsWith(QStringLiteral("/\\xF2\\xE5\\xF1\\xF2/test.txt")))
        << run.reports()[0].toStdString();
    std::filesystem::remove_all(inside);
}
#endif
