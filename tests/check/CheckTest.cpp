// SPDX-License-Identifier: GPL-3.0-or-later
// mctest-check's work on a table of test folders: the summary, every kind of warning, and the
// program's own report on a faulty file.

#include "check/checker.h"
#include "runningtest.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>

using testsupport::Encoding;
using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

// One level that every total reaches, so that a case shows only the warnings it is about.
const QString header = QStringLiteral("Тест\n.\nВсе\n0\n.\n");
// Header lines 1 to 5; the first question starts at line 6.

QString words(int count) { return QStringLiteral("слово ").repeated(count).trimmed(); }

QStringList warningsOf(const check::Report& report) {
    QStringList warnings;
    for (const QString& line : report.out)
        if (line.startsWith(QStringLiteral("Предупреждение: ")))
            warnings.append(line);
    return warnings;
}

QString canonical(const TestFolder& folder) { return QFileInfo(folder.path()).canonicalFilePath(); }

void copyDemo(const TestFolder& folder) {
    const QString demo = QStringLiteral(MCTEST_SOURCE_DIR "/examples/demo");
    QDirIterator files(demo, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        folder.write(QDir(demo).relativeFilePath(path), file.readAll());
    }
}

} // namespace

TEST(Check, DemoGetsItsSummary) {
    TestFolder folder;
    copyDemo(folder);
    const check::Report report = check::checkFolder(folder.path());
    ASSERT_EQ(report.status, 0) << report.err.join("\n").toStdString();
    EXPECT_TRUE(report.err.isEmpty());
    const QStringList expected = {
        QStringLiteral("Файл теста: %1/test.txt").arg(canonical(folder)),
        QStringLiteral("Название: Солнечная система"),
        QStringLiteral("Вопросов: 6"),
        QStringLiteral("Уровень 1: «Отлично! Вы настоящий знаток Солнечной системы.» от 25"),
        QStringLiteral("Уровень 2: «Хорошо! Вы неплохо знаете небо над головой.» от 18"),
        QStringLiteral("Уровень 3: «Неплохо, но кое-что стоит повторить.» от 10"),
        QStringLiteral(
            "Уровень 4: «Пора взять в руки книгу о космосе — и попробовать ещё раз.» от 0"),
        QStringLiteral("Наибольшая сумма: 30"),
        QStringLiteral("Наименьшая сумма: 0"),
    };
    ASSERT_GE(report.out.size(), expected.size());
    EXPECT_EQ(report.out.mid(0, expected.size()), expected);
    // Its pictures load (one under another letter case), its levels are in order and each is
    // reached, and every question fits above the buttons.
    for (const QString& line : warningsOf(report)) {
        EXPECT_FALSE(line.contains(QStringLiteral("картинка"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("уров"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("не помещается в окне"))) << line.toStdString();
    }
}

TEST(Check, FoldersGetTheWarningsATeacherNeeds) {
    const struct {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
        // Exact, in order; %DIR% stands for the folder.
        QStringList warnings;
        // Lines the summary must hold.
        QStringList summary;
    } cases[] = {
        {"a sound file with a picture under another letter case",
         [](const TestFolder& f) {
             f.writePicture("sub/pic.png", 60, 40);
             f.writeTest(header + QStringLiteral("Вопрос\n\\Sub\\PIC.png\nДа\n,1\nНет\n.0\n"));
         },
         {},
         {QStringLiteral("Вопросов: 1"), QStringLiteral("Уровень 1: «Все» от 0"),
          QStringLiteral("Наибольшая сумма: 1"), QStringLiteral("Наименьшая сумма: 0"),
          QStringLiteral("Предупреждений нет")}},
        {"a missing picture, with its line and the path it was looked for under",
         [](const TestFolder& f) {
             f.writeTest(header +
                         QStringLiteral("Первый\n.\nДа\n.1\nВторой\n\\pics\\Нет.PNG\nДа\n.1\n"));
         },
         {QStringLiteral("Предупреждение: строка 11: картинка «\\pics\\Нет.PNG» не найдена "
                         "(искали %DIR%/pics/Нет.PNG)")},
         {QStringLiteral("Вопросов: 2"), QStringLiteral("Предупреждений: 1")}},
        {"pictures that are there but cannot be loaded",
         [](const TestFolder& f) {
             f.write("text.png", "not a picture");
             QDir(f.path()).mkdir("folder.gif");
             const QString whole = f.writePicture("whole.png", 300, 200);
             QFile png(whole);
             ASSERT_TRUE(png.open(QIODevice::ReadOnly));
             f.write("cut.png", png.read(120)); // the header and a little of the pixels
             f.writeTest(header + QStringLiteral("А\n\\text.png\nД\n.1\nБ\n\\folder.gif\nД\n.1\n"
                                                 "В\n\\cut.png\nД\n.1\n"));
         },
         {QStringLiteral("Предупреждение: строка 7: картинка «\\text.png» не загружается: файл не "
                         "картинка, её формат не поддерживается или у неё нулевой размер "
                         "(%DIR%/text.png)"),
          QStringLiteral("Предупреждение: строка 11: картинка «\\folder.gif» не загружается: на "
                         "её месте папка (%DIR%/folder.gif)"),
          QStringLiteral("Предупреждение: строка 15: картинка «\\cut.png» не загружается: "
                         "картинка повреждена (%DIR%/cut.png)")},
         {}},
        {"levels out of order, which leaves one of them to no one; a «%» in a text stays",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nХорошо %3\n5\nОтлично\n9\nПлохо\n0\n.\n"
                                        "В\n.\nА\n,0\nБ\n,5\nВ\n.9\n"));
         },
         {QStringLiteral("Предупреждение: уровни перечислены не от наибольшего минимума к "
                         "наименьшему: уровень 2 «Отлично» (от 9) стоит после уровня с меньшим "
                         "минимумом, уровень 1 «Хорошо %3» (от 5); итог даёт первый из "
                         "уровней 1–3, чей минимум сумма набрала"),
          QStringLiteral("Предупреждение: уровень 2 «Отлично» (от 9) не получит никто: его не "
                         "даёт ни одна возможная сумма (возможны 0, 5, 9)")},
         {QStringLiteral("Уровень 1: «Хорошо %3» от 5")}},
        {"a level inside the range of totals that no total selects",
         [](const TestFolder& f) {
             const QString q = QStringLiteral("В\n.\nНет\n,0\nДа\n.5\n");
             f.writeTest(QStringLiteral("Тест\n.\nОтлично\n10\nХорошо\n7\nПлохо\n0\n.\n") + q + q);
         },
         {QStringLiteral("Предупреждение: уровень 2 «Хорошо» (от 7) не получит никто: его не "
                         "даёт ни одна возможная сумма (возможны 0, 5, 10)")},
         {QStringLiteral("Наибольшая сумма: 10"), QStringLiteral("Наименьшая сумма: 0")}},
        {"low totals that fall to a level the table does not list",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nОтлично\n8\nХорошо\n4\n.\n"
                                        "В\n.\nА\n,0\nБ\n,3\nВ\n,5\nГ\n.9\n"));
         },
         {QStringLiteral("Предупреждение: при суммах 0, 3 итог покажет уровень 3, а его нет в "
                         "таблице: вместо оценки будет пустая строка")},
         {}},
        {"the last level given to totals below its own minimum",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nа\n9\nб\n6\nв\n3\nг\n2\n.\n"
                                        "В\n.\nА\n,0\nБ\n.1\n"
                                        "В\n.\nА\n,0\nБ\n,3\nВ\n,6\nГ\n.9\n"));
         },
         {QStringLiteral("Предупреждение: уровень 4 «г» (от 2) получат и суммы меньше его "
                         "минимума (0–1): минимум последнего уровня не проверяется")},
         {}},
        {"answers without text are not shown, so their points are out of reach",
         [](const TestFolder& f) {
             f.writeTest(header + QStringLiteral("В\n.\n,9\nА\n,2\nБ\n.1\nГ\n.\n,0\n.7\n"));
         },
         {QStringLiteral("Предупреждение: строка 13: вопрос 2: ни у одного ответа нет текста, "
                         "выбрать нечего, и тест не закончить")},
         {QStringLiteral("Наибольшая сумма: 2"), QStringLiteral("Наименьшая сумма: 1")}},
        {"a text too long for the window, and one that pushes the last answer under the buttons",
         [](const TestFolder& f) {
             f.writePicture("p.png", 100, 100);
             const QString answers = QStringLiteral("А\n,1\nБ\n,1\nВ\n,1\nГ\n.1\n");
             f.writeTest(header + words(400) + QStringLiteral("\n.\nДа\n.1\n") + words(70) +
                         QStringLiteral("\n\\p.png\n") + answers);
         },
         {QStringLiteral("Предупреждение: строка 6: вопрос 1 не помещается в окне: текст вопроса "
                         "заходит под кнопки"),
          QStringLiteral("Предупреждение: строка 10: вопрос 2 не помещается в окне: ответ 4 "
                         "заходит под кнопки"),
          QStringLiteral("Предупреждение: строка 11: картинка «\\p.png» не поместится: над "
                         "ответами не осталось места, вопрос 2 покажут без неё")},
         {}},
        {"a text so long that the picture's room leaves the program's range",
         [](const TestFolder& f) {
             f.writePicture("p.png", 100, 100);
             f.writeTest(header + words(20000) + QStringLiteral("\n\\p.png\nДа\n.1\n"));
         },
         {QStringLiteral("Предупреждение: строка 6: вопрос 1 не помещается в окне: текст вопроса "
                         "заходит под кнопки"),
          QStringLiteral("Предупреждение: строка 7: картинка «\\p.png» не поместится: над "
                         "ответами не осталось места, вопрос 1 покажут без неё")},
         {}},
        {"an answer wider than its button",
         [](const TestFolder& f) {
             f.writeTest(header + QStringLiteral("В\n.\nКороткий\n,0\n") + words(12) +
                         QStringLiteral("\n.1\n"));
         },
         {QStringLiteral("Предупреждение: строка 6: вопрос 1: ответ 2 не помещается по ширине, "
                         "конец его текста не будет виден")},
         {}},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        c.prepare(folder);
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << c.name << ": " << report.err.join("\n").toStdString();
        QStringList expected = c.warnings;
        expected.replaceInStrings(QStringLiteral("%DIR%"), canonical(folder));
        EXPECT_EQ(warningsOf(report), expected) << c.name;
        for (const QString& line : c.summary)
            EXPECT_TRUE(report.out.contains(line))
                << c.name << ": no «" << line.toStdString() << "» in\n"
                << report.out.join("\n").toStdString();
    }
}

TEST(Check, FaultyFileGetsTheProgramsOwnReport) {
    const struct {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
    } cases[] = {
        {"no test file", [](const TestFolder&) {}},
        {"a fault in the level table",
         [](const TestFolder& f) { f.writeTest(QStringLiteral("Тест\n.\nОтлично\nпять\n.\n")); }},
        {"a fault in a later block, UTF-8",
         [](const TestFolder& f) {
             f.writeTest(header + QStringLiteral("В\n.\nА\n.1\nВ\n.\nА\n,x\n"), Encoding::Utf8);
         }},
        {"a test file under another letter case with a line after the last block",
         [](const TestFolder& f) {
             f.write("TEST.TXT", testsupport::testFileBytes(header + "В\n.\nА\n.1\nлишнее\n"));
         }},
    };
    for (const auto& c : cases) {
        QStringList programReports;
        QString path;
        {
            RunningTest program(c.prepare);
            ASSERT_FALSE(program.started()) << c.name;
            programReports = program.reports();
            path = program.folder().path();
            const check::Report report = check::checkFolder(path);
            EXPECT_EQ(report.status, 1) << c.name;
            EXPECT_TRUE(report.out.isEmpty()) << c.name;
            EXPECT_EQ(report.err, programReports) << c.name;
        }
        ASSERT_EQ(programReports.size(), 1) << c.name;
    }
}

TEST(Check, TotalsAreExactAndBoundedByTheProgramsRange) {
    const check::Totals gaps = check::possibleTotals({{0, 5}, {5, 0, 5}, {2}, {}});
    EXPECT_EQ(gaps.lowest, 2);
    EXPECT_EQ(gaps.highest, 12);
    std::vector<int> possible;
    for (int t = 0; t < int(gaps.possible.size()); ++t)
        if (gaps.possible.test(std::size_t(t)))
            possible.push_back(t);
    EXPECT_EQ(possible, (std::vector<int>{2, 7, 12}));

    // 4000 questions of 9 points pass 32767: the program stops there, and says so.
    const std::vector<std::vector<std::int16_t>> many(4000, {0, 9});
    const check::Totals big = check::possibleTotals(many);
    EXPECT_EQ(big.highest, 36000);
    EXPECT_TRUE(big.possible.test(32760));
    EXPECT_FALSE(big.possible.test(32761));
    testfile::Summary levels;
    levels.levelCount = 1;
    levels.levelText[0] = QStringLiteral("Все");
    const QStringList warnings = check::levelWarnings(levels, big);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Предупреждение: наибольшая сумма больше 32767: на "
                                          "такой сумме программа остановится с сообщением «сумма "
                                          "баллов больше 32767»"));
}
