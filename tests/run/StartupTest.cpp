// SPDX-License-Identifier: GPL-3.0-or-later
#include "runningtest.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

using testsupport::Encoding;
using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

// One question, so that a header alone makes a whole test.
const QString block = QStringLiteral("Q\n.\nA\n.5\n");

// Aggregate initialisation fills what a case leaves out with empty strings and zeros, so {} stands
// for a test without levels, and two levels still compare as four entries.
struct Levels {
    std::array<QString, 4> text;
    std::array<std::int16_t, 4> min;
};

} // namespace

// Each header holds a title line, description lines up to one that starts with a dot, then pairs
// of level text and minimum up to another such line. The title is taken first, so a leading dot in
// it ends nothing.
TEST(Startup, HeaderGivesCaptionLabelTextAndLevelTable) {
    const struct {
        const char* name;
        QString header;
        QString caption;
        QString label;
        Levels levels;
    } cases[] = {
        {"empty description, no levels",
         QStringLiteral("Тест\n.\n.\n"),
         QStringLiteral("Тест"),
         QString(),
         {}},
        {"description lines end with CR LF, an empty one kept",
         QStringLiteral("Т\nпервая\n\nтретья\n.\n.\n"),
         QStringLiteral("Т"),
         QStringLiteral("первая\r\n\r\nтретья\r\n"),
         {}},
        {"any line that starts with a dot ends the description",
         QStringLiteral("Т\nа\n...и всё\n.\n"),
         QStringLiteral("Т"),
         QStringLiteral("а\r\n"),
         {}},
        {"title that starts with a dot is still the title",
         QStringLiteral(".Т\n.\n.\n"),
         QStringLiteral(".Т"),
         QString(),
         {}},
        {"a title shown as it stands, Qt's placeholder included",
         QStringLiteral("Тест [*] номер 1\n.\n.\n"),
         QStringLiteral("Тест [*] номер 1"),
         QString(),
         {}},
        {"backslash and comma lines are text in the header",
         QStringLiteral("Т\n\\а\n,б\n.\n\\уровень\n3\n,уровень\n1\n.\n"),
         QStringLiteral("Т"),
         QStringLiteral("\\а\r\n,б\r\n"),
         {{QStringLiteral("\\уровень"), QStringLiteral(",уровень")}, {3, 1, 0, 0}}},
        {"two levels leave entries 3 and 4 empty",
         QStringLiteral("Т\n.\nОтлично\n 10 \nХорошо\n-2,5\n.\n"),
         QStringLiteral("Т"),
         QString(),
         {{QStringLiteral("Отлично"), QStringLiteral("Хорошо")}, {10, -2, 0, 0}}},
        {"four levels",
         QStringLiteral("Т\n.\na\n4\nb\n3\nc\n2\nd\n1\n.\n"),
         QStringLiteral("Т"),
         QString(),
         {{"a", "b", "c", "d"}, {4, 3, 2, 1}}},
        {"a minimum line that starts with a dot ends the table",
         QStringLiteral("Т\n.\nОтлично\n.5\n"),
         QStringLiteral("Т"),
         QString(),
         {{QStringLiteral("Отлично")}, {0, 0, 0, 0}}},
    };
    // A failed ASSERT leaves the whole test, so the cases after one that does not start are not
    // run. The EXPECT checks go on, and the streamed name tells which case they belong to.
    for (const auto& c : cases) {
        RunningTest run(c.header + block);
        ASSERT_TRUE(run.started()) << c.name << ": " << run.reports().join("|").toStdString();
        Form1& form = run.form();
        EXPECT_EQ(form.form.caption(), c.caption) << c.name;
        // The native window's title is checked as well as the caption, because QWidget treats
        // "[*]" in a window title as a placeholder and would drop it from what the user sees.
        EXPECT_EQ(form.form.widget()->windowHandle()->title(), c.caption) << c.name;
        EXPECT_EQ(form.Label1.caption(), c.label) << c.name;
        EXPECT_EQ(form.levelTexts, c.levels.text) << c.name;
        // Minimums are whole numbers here: " 10 " gives 10 and "-2,5" gives -2. Where ".5" stands
        // in place of a minimum, the level's text stays while its minimum is 0.
        EXPECT_EQ(form.levelMins, c.levels.min) << c.name;
        // The read position is at the question block.
        EXPECT_EQ(form.testFile.lineNumber(), c.header.count(QLatin1Char('\n'))) << c.name;
    }
}

// The label must hold a description too long for one line, and the controls for answering must be
// out of sight until the test begins.
TEST(Startup, IntroScreenShowsTheDescriptionWrappedAndOkReady) {
    const QString description = QStringLiteral(
        "Этот тест проверяет, насколько хорошо вы знаете Солнечную систему: планеты, их "
        "спутники и расстояния между ними.");
    RunningTest run(QStringLiteral("Солнечная система\n") + description +
                    QStringLiteral("\n.\n.\n") + block);
    ASSERT_TRUE(run.started());
    Form1& form = run.form();
    EXPECT_EQ(form.form.caption(), QStringLiteral("Солнечная система"));
    EXPECT_EQ(form.Label1.caption(), description + QStringLiteral("\r\n"));
    // The sizes below are compared with Qt's own pixel measures, which needs the form's scale to
    // be in pixels.
    EXPECT_EQ(form.form.scaleMode(), forms::ScaleMode::Pixel);
    // Wrapped within its width, the label grows downwards to fit several lines.
    const int lineHeight = QFontMetrics(form.Label1.widget()->font()).height();
    EXPECT_EQ(form.Label1.width(), 385);
    EXPECT_GE(form.Label1.height(), 3 * lineHeight);
    // QLabel's own height for a width of 385 is the exact measure: a smaller label would cut the
    // text off, a larger one would leave a gap. The lower bound before it shows that the text
    // really wraps.
    EXPECT_EQ(form.Label1.height(),
              static_cast<QLabel*>(form.Label1.widget())->heightForWidth(385));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(form.Option(i).visible()) << i;
        EXPECT_EQ(form.Option(i).caption(), QString()) << i;
    }
    EXPECT_FALSE(form.Image1.visible());
    EXPECT_EQ(form.Command1.caption(), QStringLiteral("Ok"));
    EXPECT_TRUE(form.Command1.enabled());
    EXPECT_EQ(form.Command1.tag(), QStringLiteral("0"));
    EXPECT_EQ(form.Command2.caption(), QStringLiteral("Выход"));
    EXPECT_TRUE(form.Command2.enabled());
}

#if defined(_WIN32)
// Windows itself opens the file under the name asked for, whatever its letter case.
const QString foundTestName = QStringLiteral("/test.txt");
#else
// Where letter case counts, the path must carry the name as it is on disk. The leading slash makes
// the whole file name match, not just its end.
const QString foundTestName = QStringLiteral("/TEST.TXT");
#endif

TEST(Startup, FindsTheTestFileInTheWorkingDirectoryInAnyLetterCaseAndEncoding) {
    // The set-up function writes the file itself, since the name on disk is what matters here.
    RunningTest upper([](const TestFolder& folder) {
        folder.write("TEST.TXT",
                     testsupport::testFileBytes(QStringLiteral("Заглавными\n.\n.\n") + block));
    });
    ASSERT_TRUE(upper.started()) << upper.reports().join("|").toStdString();
    EXPECT_EQ(upper.form().form.caption(), QStringLiteral("Заглавными"));
    EXPECT_TRUE(upper.form().testPath.endsWith(foundTestName))
        << upper.form().testPath.toStdString();

    // The smiley is not in single-byte Cyrillic code pages such as Windows-1251, so the caption
    // comes out right only if the bytes are read as UTF-8.
    RunningTest utf8(QStringLiteral("Юникод ☺\n.\n.\n") + block, Encoding::Utf8);
    ASSERT_TRUE(utf8.started());
    EXPECT_EQ(utf8.form().form.caption(), QStringLiteral("Юникод ☺"));
}

TEST(Startup, MissingOrFaultyFileIsReportedBeforeTheWindowIsShown) {
    // The set-up function writes nothing, so the folder has no test.txt.
    RunningTest missing([](const TestFolder&) {});
    EXPECT_FALSE(missing.started());
    // This has to be an ASSERT: the checks below index the first report, which must exist.
    ASSERT_EQ(missing.reports().size(), 1);
    EXPECT_TRUE(missing.reports()[0].contains(
        QDir::toNativeSeparators(missing.folder().filePath("test.txt"))));
    EXPECT_TRUE(missing.reports()[0].contains(QStringLiteral("не найден")));
    // The form exists even when the start fails, so its widget can be asked whether it was shown.
    EXPECT_FALSE(missing.form().form.widget()->isVisible());

    // A fault in the third question is found before the student begins.
    RunningTest faulty(QStringLiteral("Т\n.\n.\n") + block + block +
                       QStringLiteral("Q\n.\nA\n.x\n"));
    EXPECT_FALSE(faulty.started());
    ASSERT_EQ(faulty.reports().size(), 1);
    EXPECT_TRUE(faulty.reports()[0].contains(QStringLiteral("строка 15")))
        << faulty.reports()[0].toStdString();
    EXPECT_FALSE(faulty.form().form.widget()->isVisible());
}
