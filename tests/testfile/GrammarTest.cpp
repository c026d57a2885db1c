// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"

#include "platform/failure.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <optional>

using testsupport::TestFolder;

namespace {

// A title, then one "." that ends an empty description and another that ends an empty list of
// levels. A block can follow directly.
const QString header = QStringLiteral("Тест\n.\n.\n");
// The comma before the points says that another answer follows; the "." before the last points
// closes the question, so blocks can be joined end to end.
const QString block = QStringLiteral("Вопрос\n.\nДа\n,1\nНет\n.0\n");

} // namespace

TEST(Grammar, SoundFilesPassTheWholeFileCheck) {
    const struct {
        const char* name;
        QString text;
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
            // checkWholeFile reports a fault by throwing. Catching it here names the case and lets
            // the remaining ones still run.
            EXPECT_EQ(testfile::checkWholeFile(path).questions, c.questions) << c.name;
        } catch (const platform::Failure& failure) {
            ADD_FAILURE() << c.name << ": " << failure.message().toStdString();
        }
    }
}

TEST(Grammar, QuestionBlockCollectsTextPictureAndPoints) {
    TestFolder folder;
    // The file starts right at a question, with no title or levels, as questionBlock reads from
    // wherever the source stands.
    const QString path = folder.writeTest(QStringLiteral(
        "Строка 1\n,не ответ\n\\sub\\Pic.PNG\n\n,7 и дальше\n\\не картинка\nB\n.3\n"));
    QString curLine;
    testfile::LineSource lines(curLine);
    lines.open(path);
    const testfile::QuestionBlock question = testfile::questionBlock(lines);
    // Before the picture line a leading comma is plain text. Every line gets a space after it, the
    // last one too.
    EXPECT_EQ(question.text, QStringLiteral("Строка 1 ,не ответ "));
    EXPECT_EQ(question.picture, QStringLiteral("sub\\Pic.PNG"));
    ASSERT_EQ(question.answers.size(), 2u);
    // The empty line after the picture is an answer of its own: no characters, then the joining
    // space.
    EXPECT_EQ(question.answers[0].text, QStringLiteral(" "));
    // Only the digit after the comma counts; the words behind it are dropped.
    EXPECT_EQ(question.answers[0].points, 7);
    // The picture's place has passed, so a leading backslash is now text.
    EXPECT_EQ(question.answers[1].text, QStringLiteral("\\не картинка B "));
    EXPECT_EQ(question.answers[1].points, 3);
    EXPECT_TRUE(lines.atEnd());
}
