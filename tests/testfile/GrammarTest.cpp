// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"

#include "platform/failure.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <optional>

using testsupport::TestFolder;

namespace {

// Checks the test file's grammar from both sides: faulty texts must fail at a given line with a
// given expectation, sound ones must pass with the right number of questions, and one block is
// read field by field. The cases are built from these two texts, a title with empty description
// and level table, and a question with two answers. The expected line numbers rest on their
// lengths, so a line added to either shifts them.
const QString header = QStringLiteral("Тест\n.\n.\n");
const QString block = QStringLiteral("Вопрос\n.\nДа\n,1\nНет\n.0\n");

// Returns the failure as a copy, which outlives the temporary folder; nullopt means that the whole
// file passed.
std::optional<platform::Failure> failureOf(const QString& text) {
    TestFolder folder;
    const QString path = folder.writeTest(text);
    try {
        testfile::checkWholeFile(path);
    } catch (const platform::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

TEST(Grammar, EachFaultIsReportedAtItsLineWithWhatWasExpected) {
    const struct {
        const char* name;
        QString text;
        int line;
        QString expected;
    } cases[] = {
        {"empty file", QString(), 1, QStringLiteral("названием теста")},
        {"title only", QStringLiteral("Тест\n"), 2, QStringLiteral("описания")},
        {"description never ends", QStringLiteral("Тест\nописание\n"), 3,
         QStringLiteral("строка «.», которая его завершает")},
        {"level table never ends", QStringLiteral("Тест\n.\nОтлично\n5\n"), 5,
         QStringLiteral("таблицу уровней")},
        {"level without minimum", QStringLiteral("Тест\n.\nОтлично\n"), 4,
         QStringLiteral("минимальным баллом")},
        {"minimum not a number", QStringLiteral("Тест\n.\nОтлично\nпять\n.\n") + block, 4,
         QStringLiteral("«пять»")},
        {"minimum out of range", QStringLiteral("Тест\n.\nОтлично\n40000\n.\n") + block, 4,
         QStringLiteral("от -32768 до 32767")},
        {"minimum one past the largest", QStringLiteral("Тест\n.\nОтлично\n32768\n.\n") + block, 4,
         QStringLiteral("от -32768 до 32767")},
        {"minimum one below the smallest", QStringLiteral("Тест\n.\nОтлично\n-32769\n.\n") + block,
         4, QStringLiteral("от -32768 до 32767")},
        {"fifth level", QStringLiteral("Тест\n.\na\n4\nb\n3\nc\n2\nd\n1\ne\n0\n.\n") + block, 11,
         QStringLiteral("пятый уровень")},
        {"no question block", header, 4, QStringLiteral("текст вопроса")},
        {"block cut short", header + QStringLiteral("Вопрос\n.\nДа\n"), 7,
         QStringLiteral("текст ответа")},
        {"points not a digit", header + QStringLiteral("Вопрос\n.\nДа\n,x\nНет\n.0\n"), 7,
         QStringLiteral("цифра от 0 до 9")},
        {"points missing", header + QStringLiteral("Вопрос\n.\nДа\n.\n"), 7,
         QStringLiteral("цифра от 0 до 9")},
        {"fifth answer", header + QStringLiteral("Вопрос\n.\na\n,1\nb\n,1\nc\n,1\nd\n,1\ne\n.1\n"),
         15, QStringLiteral("пятый ответ")},
        {"a fault in a later block", header + block + block + QStringLiteral("В\n\\p.png\nx\n,z\n"),
         19, QStringLiteral("цифра от 0 до 9")},
        {"a line after the last block", header + block + QStringLiteral("лишнее\n"), 11,
         QStringLiteral("текст вопроса")},
    };
    for (const auto& c : cases) {
        const auto failure = failureOf(c.text);
        // Stops the test here, since the checks below dereference the optional.
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->line(), c.line) << c.name;
        EXPECT_TRUE(failure->reason().contains(c.expected))
            << c.name << ": " << failure->message().toStdString();
        // The file's name is looked for in the full message, while the expectation must be in the
        // reason itself.
        EXPECT_TRUE(failure->message().contains(QStringLiteral("test.txt"))) << c.name;
    }
}

TEST(Grammar, SoundFilesPassTheWholeFileCheck) {
    const struct {
        const char* name;
        QString text;
        // The count shows that the check went on past the first block: two blocks must give 2, and
        // blank lines after them must not add a third.
        int questions;
    } cases[] = {
        {"smallest complete file", QStringLiteral("T\n.\n.\nQ\n.\nA\n.5"), 1},
        {"final line end", header + block, 1},
        {"trailing empty lines", header + block + QStringLiteral("\n\n"), 1},
        {"trailing spaces and tabs", header + block + block + QStringLiteral(" \t\n  \n\t"), 2},
        {"markers as text where they are text",
         QStringLiteral("Тест\n\\описание\n,тоже\n.\n\\уровень\n.5\n,вопрос\n\\p.png\n\\ответ\n.0"),
         1},
        {"missing picture is no fault", header + QStringLiteral("Q\n\\нет.png\nA\n.1\n"), 1},
        // The other side of each bound the faults above pass.
        {"four levels", QStringLiteral("Тест\n.\na\n3\nb\n2\nc\n1\nd\n0\n.\n") + block, 1},
        {"four answers", header + QStringLiteral("Вопрос\n.\na\n,1\nb\n,1\nc\n,1\nd\n.1\n"), 1},
        {"the smallest and largest minimums",
         QStringLiteral("Тест\n.\nВсе\n32767\nНикто\n-32768\n.\n") + block, 1},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        const QString path = folder.writeTest(c.text);
        try {
            EXPECT_EQ(testfile::checkWholeFile(path).questions, c.questions) << c.name;
        } catch (const platform::Failure& failure) {
            // Caught here so that the failure is shown under the case's name and the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": " << failure.message().toStdString();
        }
    }
}

TEST(Grammar, QuestionBlockCollectsTextPictureAndPoints) {
    TestFolder folder;
    const QString path = folder.writeTest(QStringLiteral(
        "Строка 1\n,не ответ\n\\sub\\Pic.PNG\n\n,7 и дальше\n\\не картинка\nB\n.3\n"));
    // The reader puts each line into this variable, so it has to be declared first and outlive the
    // reader.
    QString curLine;
    testfile::LineSource lines(curLine);
    lines.open(path);
    const testfile::QuestionBlock question = testfile::questionBlock(lines);
    // Each line is followed by a space, the last too. A comma at the start of a line is plain text
    // here, as no answer has begun.
    EXPECT_EQ(question.text, QStringLiteral("Строка 1 ,не ответ "));
    // The first backslash only marks the picture line and is dropped; the inner one and the letter
    // case stay.
    EXPECT_EQ(question.picture, QStringLiteral("sub\\Pic.PNG"));
    ASSERT_EQ(question.answers.size(), 2u);
    // An empty line is still an answer's text: nothing, followed by the joining space.
    EXPECT_EQ(question.answers[0].text, QStringLiteral(" "));
    // Only the digit after the comma counts; the words behind it are ignored.
    EXPECT_EQ(question.answers[0].points, 7);
    // Within an answer a backslash marks no picture, so the line is kept whole.
    EXPECT_EQ(question.answers[1].text, QStringLiteral("\\не картинка B "));
    EXPECT_EQ(question.answers[1].points, 3);
    // The full stop before the 3 ends the block, and that line was the file's last.
    EXPECT_TRUE(lines.atEnd());
}
