// SPDX-License-Identifier: GPL-3.0-or-later
// mctest-check's work on tables of test folders: the summary, every kind of warning in the
// form editors read, the code page of real Russian text, and the fault of a faulty file.

#include "check/checker.h"
#include "check/encodingguess.h"
#include "check/visible.h"
#include "costlypictures.h"
#include "platform/console.h"
#include "platform/files.h"
#include "runningtest.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Encoding;
using testsupport::RunningTest;
using testsupport::TestFolder;

namespace {

// One level that every total reaches, so that a case shows only the warnings it is about.
const QString header = QStringLiteral("Тест\n.\nВсе\n0\n.\n");
// Header lines 1 to 5; the first question starts at line 6.

QString words(int count) { return QStringLiteral("слово ").repeated(count).trimmed(); }

// The message lines, which come before the summary.
QStringList messagesOf(const check::Report& report) {
    // The summary is recognised by its first line, the one naming the test file. A report without
    // that line is returned whole, so a test that compares the result with an empty list also
    // fails when the summary is absent but other lines are there.
    QStringList lines;
    for (const QString& line : report.out) {
        if (line.startsWith(QStringLiteral("Файл теста: ")))
            break;
        lines.append(line);
    }
    return lines;
}

// Reports name the file by its canonical path, with symbolic links resolved, so expected texts
// must be built from the same form. With a temporary folder reached through a link, folder.path()
// alone would not match. The folder has to exist: Qt gives an empty string for a path that does
// not.
QString canonical(const TestFolder& folder) { return QFileInfo(folder.path()).canonicalFilePath(); }

// The function returns void because ASSERT_TRUE leaves the function it stands in with a plain
// return. A failed open is recorded against the running test and ends the copying, but not the
// caller.
void copyDemo(const TestFolder& folder) {
    const QString demo = QStringLiteral(MCTEST_SOURCE_DIR "/examples/demo");
    QDirIterator files(demo, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // The path relative to the demo folder keeps its subfolders, so the pictures lie where the
        // demo's picture lines look for them. Working on a copy leaves the source tree untouched.
        folder.write(QDir(demo).relativeFilePath(path), file.readAll());
    }
}

} // namespace

// The demo must check without a single warning, and its summary is compared line by line with the
// values its test.txt gives. A change to the demo's title, levels, questions or points has to be
// repeated in the expected list.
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
    // The nine expected lines must open the report in this order; the report may hold further
    // lines after them. That is why only the first part is compared as a list and the closing line
    // is checked by itself.
    ASSERT_GE(report.out.size(), expected.size());
    EXPECT_EQ(report.out.mid(0, expected.size()), expected);
    // Its pictures load (one under another letter case), its levels are in order and each is
    // reached, every screen fits above the buttons, and Windows-1251 is taken for what it is.
    EXPECT_EQ(messagesOf(report), QStringList());
    // The closing line is the checker's own count. It is compared separately from the empty
    // message list above, so that the two cannot disagree unnoticed.
    EXPECT_EQ(report.out.last(), QStringLiteral("Предупреждений нет"));
}

TEST(Check, FoldersGetTheWarningsATeacherNeeds) {
    const struct {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
        // Exact, in order; %DIR% stands for the folder, %FILE%: for its test.txt and a colon.
        QStringList warnings;
        // Lines the summary must hold.
        QStringList summary;
    } cases[] = {
        {"a sound file with a picture under another letter case",
         [](const TestFolder& f) {
             // The file is sub/pic.png while the test asks for \Sub\PIC.png. Finding it takes both
             // turning the backslashes into slashes and ignoring letter case in the folder's name
             // as well as the file's.
             f.writePicture("sub/pic.png", 60, 40);
             f.writeTest(header + QStringLiteral("Вопрос\n\\Sub\\PIC.png\nДа\n,1\nНет\n.0\n"));
         },
         {},
         {QStringLiteral("Вопросов: 1"), QStringLiteral("Уровень 1: «Все» от 0"),
          QStringLiteral("Наибольшая сумма: 1"), QStringLiteral("Наименьшая сумма: 0"),
          QStringLiteral("Предупреждений нет")}},
        {"pictures that would cost more than the loader lets one, and one naming a FIFO",
         [](const TestFolder& f) {
             // The warning's figure can be checked by hand: 16000 × 16000 is 256 million pixels,
             // and at 6 bytes each that is 1,536,000,000 bytes, or 1465 MiB when rounded. The
             // picture only claims this size, so the test itself does not need the memory.
             f.write("p.jpg",
                     testsupport::jpegClaiming(16000, 16000, testsupport::JpegScans::Progressive));
             // The text holds 9 << 20 spaces, 9 MiB, which is over the 8192 KiB the warning names.
             // Compressed, such a run of spaces is tiny, so the limit has to be applied to the
             // unpacked text and not to the size of the file.
             f.write("p.svgz", testsupport::gzipped(testsupport::svgOver(
                                   40, 40, QString(9 << 20, QLatin1Char(' ')))));
             // Opening a FIFO for reading waits until someone opens it for writing, and nobody
             // does here. A loader that followed the reference inside fifo.svg would hang the test
             // instead of failing it.
             const QString fifo = f.filePath("fifo");
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             f.write("fifo.svg",
                     testsupport::svgOver(40, 40, testsupport::svgImage(0, 0, 9, 9, fifo)));
             f.writeTest(header + QStringLiteral("А\n\\p.jpg\nД\n.1\nБ\n\\p.svgz\nД\n.1\n"
                                                 "В\n\\fifo.svg\nД\n.1\n"));
         },
         {QStringLiteral(
              "%FILE%7: предупреждение: картинка «\\p.jpg» не загружается: картинка "
              "JPEG 16000×16000 в несколько проходов слишком велика: её декодер "
              "занял бы 1465 МиБ (%DIR%/p.jpg)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG"),
          QStringLiteral(
              "%FILE%11: предупреждение: картинка «\\p.svgz» не загружается: текст "
              "картинки SVG длиннее 8192 КиБ (%DIR%/p.svgz)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG")},
         {QStringLiteral("Вопросов: 3"), QStringLiteral("Предупреждений: 2")}},
        {"a missing picture, with its line and the path it was looked for under",
         [](const TestFolder& f) {
             f.writeTest(header +
                         QStringLiteral("Первый\n.\nДа\n.1\nВторой\n\\pics\\Нет.PNG\nДа\n.1\n"));
         },
         {QStringLiteral("%FILE%11: предупреждение: картинка «\\pics\\Нет.PNG» не найдена "
                         "(искали %DIR%/pics/Нет.PNG); проверьте имя в строке картинки: путь к "
                         "файлу пишут от папки теста")},
         {QStringLiteral("Вопросов: 2"), QStringLiteral("Предупреждений: 1")}},
        {"pictures that are there but cannot be loaded",
         [](const TestFolder& f) {
             // Five different ways to fail follow, each with its own reason in the warning. The
             // folder also gets different advice, since saving the picture again in an editor
             // would not help there.
             f.write("text.png", "not a picture");
             QDir(f.path()).mkdir("folder.gif");
             // whole.png is named by no question. It serves as a source of valid PNG bytes, so
             // that cut.png has a sound header and fails only when its pixels are read.
             const QString whole = f.writePicture("whole.png", 300, 200);
             QFile png(whole);
             ASSERT_TRUE(png.open(QIODevice::ReadOnly));
             f.write("cut.png", png.read(120)); // the header and a little of the pixels
             // The length is passed explicitly because the bytes include zeros; without it
             // QByteArray would stop at the first one. These 10 bytes are fewer than the 14 of a
             // BMP file header, hence the warning about a cut or damaged header.
             f.write("cut.bmp", QByteArray("BM\x36\0\0\0\0\0\0\0", 10));
             // The seven zeros after the signature hold the width and height, so the file is
             // recognised as a GIF and is refused for its zero size, not for an unknown format.
             f.write("empty.gif", QByteArray("GIF89a\0\0\0\0\0\0\0;", 14));
             f.writeTest(header + QStringLiteral("А\n\\text.png\nД\n.1\nБ\n\\folder.gif\nД\n.1\n"
                                                 "В\n\\cut.png\nД\n.1\nГ\n\\cut.bmp\nД\n.1\n"
                                                 "Е\n\\empty.gif\nД\n.1\n"));
         },
         {QStringLiteral(
              "%FILE%7: предупреждение: картинка «\\text.png» не загружается: файл не "
              "картинка или её формат не поддерживается (%DIR%/text.png)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG"),
          QStringLiteral("%FILE%11: предупреждение: картинка «\\folder.gif» не загружается: на "
                         "её месте папка (%DIR%/folder.gif); назовите в строке картинки сам файл"),
          QStringLiteral(
              "%FILE%15: предупреждение: картинка «\\cut.png» не загружается: "
              "картинка повреждена (%DIR%/cut.png)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG"),
          QStringLiteral(
              "%FILE%19: предупреждение: картинка «\\cut.bmp» не загружается: "
              "заголовок файла BMP повреждён или обрезан (%DIR%/cut.bmp)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG"),
          QStringLiteral(
              "%FILE%23: предупреждение: картинка «\\empty.gif» не загружается: у "
              "картинки нулевой размер (%DIR%/empty.gif)"
              "; откройте её в графическом редакторе и сохраните заново, в PNG или JPEG")},
         {}},
        {"levels out of order, which leaves one of them to no one; a «%» in a text stays",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nХорошо %3\n5\nОтлично\n9\nПлохо\n0\n.\n"
                                        "В\n.\nА\n,0\nБ\n,5\nВ\n.9\n"));
         },
         // In line order, though found the other way round.
         {QStringLiteral(
              "%FILE%5: предупреждение: уровень 2 «Отлично» (от 9) не получит никто: его не "
              "даёт ни одна возможная сумма (возможны 0, 5, 9); измените его минимум или баллы "
              "ответов"),
          QStringLiteral("%FILE%6: предупреждение: уровни перечислены не от наибольшего минимума к "
                         "наименьшему: уровень 2 «Отлично» (от 9) стоит после уровня с меньшим "
                         "минимумом, уровень 1 «Хорошо %3» (от 5), а итог даёт первый из "
                         "уровней 1–3, чей минимум сумма набрала; переставьте уровни от большего "
                         "минимума к меньшему")},
         {QStringLiteral("Уровень 1: «Хорошо %3» от 5")}},
        {"a level inside the range of totals that no total selects",
         [](const TestFolder& f) {
             // Two questions of 0 or 5 points give 0, 5 or 10. The total 10 goes to level 1, while
             // 5 misses the 7 of level 2 and falls to level 3. Level 2 lies between the lowest and
             // the highest total, so comparing minima with that range alone would not find it.
             const QString q = QStringLiteral("В\n.\nНет\n,0\nДа\n.5\n");
             f.writeTest(QStringLiteral("Тест\n.\nОтлично\n10\nХорошо\n7\nПлохо\n0\n.\n") + q + q);
         },
         {QStringLiteral(
             "%FILE%5: предупреждение: уровень 2 «Хорошо» (от 7) не получит никто: его не "
             "даёт ни одна возможная сумма (возможны 0, 5, 10); измените его минимум или баллы "
             "ответов")},
         {QStringLiteral("Наибольшая сумма: 10"), QStringLiteral("Наименьшая сумма: 0")}},
        {"low totals that fall to a level the table does not list",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nОтлично\n8\nХорошо\n4\n.\n"
                                        "В\n.\nА\n,0\nБ\n,3\nВ\n,5\nГ\n.9\n"));
         },
         {QStringLiteral(
             "%FILE%7: предупреждение: при суммах 0, 3 итог покажет уровень 3, а его нет в "
             "таблице: вместо оценки будет пустая строка; добавьте в конец таблицы "
             "уровень для этих сумм")},
         {}},
        {"no level at all, and one total",
         [](const TestFolder& f) { f.writeTest(QStringLiteral("Тест\n.\n.\nВ\n.\nА\n.1\n")); },
         {QStringLiteral("%FILE%3: предупреждение: при сумме 1 итог покажет уровень 1, а его нет в "
                         "таблице: вместо оценки будет пустая строка; добавьте в таблицу уровни")},
         {QStringLiteral("Уровни: в таблице нет ни одного")}},
        {"the last level given to totals below its own minimum",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n.\nа\n9\nб\n6\nв\n3\nг\n2\n.\n"
                                        "В\n.\nА\n,0\nБ\n.1\n"
                                        "В\n.\nА\n,0\nБ\n,3\nВ\n,6\nГ\n.9\n"));
         },
         {QStringLiteral(
             "%FILE%10: предупреждение: уровень 4 «г» (от 2) получат и суммы меньше его "
             "минимума (0–1): минимум последнего уровня не проверяется; поставьте ему "
             "минимум 0, чтобы таблица говорила то, что покажет программа")},
         {}},
        {"answers without text are not shown, so their points are out of reach",
         [](const TestFolder& f) {
             // A points line directly after "." or after another points line belongs to an answer
             // with no text. Here that drops the 9 of the first question and the 0 of the second.
             // What can be chosen is 2 or 1, then 7, so the totals run from 8 to 9 and not from 1
             // to 16.
             f.writeTest(header + QStringLiteral("В\n.\n,9\nА\n,2\nБ\n.1\nГ\n.\n,0\nД\n.7\n"));
         },
         {},
         {QStringLiteral("Наибольшая сумма: 9"), QStringLiteral("Наименьшая сумма: 8")}},
        {"what the grammar takes silently, though the teacher meant otherwise",
         [](const TestFolder& f) {
             f.writeTest(header + QStringLiteral("В\n.\nбежать\n0\nдом\n,10\nстоять\n.9\n"
                                                 "\nВопрос 2\n\nещё\n.\nА\n,1\n\nБ\n,0\n \n.5\n"));
         },
         {QStringLiteral("%FILE%9: предупреждение: строка «0» — часть текста ответа 1 вопроса 1, "
                         "и ученик увидит её в ответе; если это баллы, начните строку с «,», а у "
                         "последнего ответа с «.»: «,0» или «.0»"),
          QStringLiteral("%FILE%11: предупреждение: в строке баллов «,10» читается только первая "
                         "цифра: ответ 1 вопроса 1 стоит 1 балл; за ответ дают от 0 до 9 баллов"),
          QStringLiteral("%FILE%14: предупреждение: пустая строка перед вопросом 2 войдёт в его "
                         "текст, и он начнётся с пробела; уберите её: вопросы идут друг за другом "
                         "без пустых строк"),
          QStringLiteral("%FILE%16: предупреждение: пустая строка в тексте вопроса 2 не начнёт "
                         "новый абзац: строки текста соединяются через пробел, и здесь будет "
                         "лишний пробел; уберите её"),
          QStringLiteral("%FILE%21: предупреждение: пустая строка перед ответом 2 вопроса 2 "
                         "войдёт в его текст, и он начнётся с пробела; уберите её: ответы идут "
                         "друг за другом без пустых строк"),
          QStringLiteral("%FILE%24: предупреждение: ответ 3 вопроса 2 — только пустые строки: "
                         "ученик увидит ответ без текста; напишите его текст или уберите пустые "
                         "строки")},
         {QStringLiteral("Наибольшая сумма: 14"), QStringLiteral("Наименьшая сумма: 1")}},
        {"control characters, which show as nothing, in each kind of text",
         [](const TestFolder& f) {
             f.writeTest(
                 QStringLiteral("Тест\u0007\nОписание\tс табуляцией\nи\u009cзнак\n.\n"
                                "Все\u001b[0m\n0\n.\nВ\u2028\n.\nА\u0001\u007f\u0001\n.1\n"),
                 testsupport::Encoding::Utf8);
         },
         {QStringLiteral("%FILE%1: предупреждение: в строке текста (название теста) управляющий "
                         "знак U+0007: на экране его не видно, ученик его не заметит; уберите его"),
          QStringLiteral("%FILE%3: предупреждение: в строке текста (описание теста) управляющий "
                         "знак U+009C: на экране его не видно, ученик его не заметит; уберите его"),
          QStringLiteral("%FILE%5: предупреждение: в строке текста (уровень 1) управляющий знак "
                         "U+001B: на экране его не видно, ученик его не заметит; уберите его"),
          QStringLiteral("%FILE%10: предупреждение: в строке текста (текст ответа 1 вопроса 1) "
                         "управляющие знаки U+0001, U+007F: на экране их не видно, ученик их не "
                         "заметит; уберите их")},
         {}},
        {"a text too long for the window, and one that pushes the last answer under the buttons",
         [](const TestFolder& f) {
             f.writePicture("p.png", 100, 100);
             const QString answers = QStringLiteral("А\n,1\nБ\n,1\nВ\n,1\nГ\n.1\n");
             f.writeTest(header + words(400) + QStringLiteral("\n.\nДа\n.1\n") + words(70) +
                         QStringLiteral("\n\\p.png\n") + answers);
         },
         {QStringLiteral("%FILE%6: предупреждение: вопрос 1 не помещается в окне: текст вопроса "
                         "заходит под кнопки; сократите его"),
          QStringLiteral("%FILE%11: предупреждение: картинка «\\p.png» не поместится: над "
                         "ответами не осталось места, вопрос 2 покажут без неё; сократите текст "
                         "вопроса"),
          QStringLiteral("%FILE%18: предупреждение: вопрос 2 не помещается в окне: ответ 4 "
                         "заходит под кнопки; сократите текст вопроса")},
         {}},
        {"a text so long that the picture's room leaves the program's range",
         [](const TestFolder& f) {
             // With 16000 words the text is so tall that the height left for the picture falls
             // below -32768. Form1::showPicture gets nothing from roundToInt16 then and treats it
             // as no room, so the warnings must be those of an ordinary text that is too long, not
             // a failure.
             f.writePicture("p.png", 100, 100);
             f.writeTest(header + words(16000) + QStringLiteral("\n\\p.png\nДа\n.1\n"));
         },
         {QStringLiteral("%FILE%6: предупреждение: вопрос 1 не помещается в окне: текст вопроса "
                         "заходит под кнопки; сократите его"),
          QStringLiteral("%FILE%7: предупреждение: картинка «\\p.png» не поместится: над "
                         "ответами не осталось места, вопрос 1 покажут без неё; сократите текст "
                         "вопроса")},
         {}},
        {"equal minima are in order, though the second of them is out of reach",
         [](const TestFolder& f) {
             // The total 5 stops at level 1, since the first reached minimum wins, so the second
             // level from 5 gets nobody. No warning about the order is expected: only a minimum
             // larger than an earlier one breaks it.
             f.writeTest(QStringLiteral("Тест\n.\nА\n5\nБ\n5\nВ\n0\n.\nВ\n.\nНет\n,0\nДа\n.5\n"));
         },
         {QStringLiteral("%FILE%5: предупреждение: уровень 2 «Б» (от 5) не получит никто: его не "
                         "даёт ни одна возможная сумма (возможны 0, 5); измените его минимум или "
                         "баллы ответов")},
         {}},
        {"a description that runs under the buttons",
         [](const TestFolder& f) {
             f.writeTest(QStringLiteral("Тест\n") + words(300) +
                         QStringLiteral("\n.\nВсе\n0\n.\nВ\n.\nДа\n.1\n"));
         },
         {QStringLiteral("%FILE%2: предупреждение: описание теста не помещается в окне: его "
                         "конец заходит под кнопки, и ученик его не прочтёт; сократите его")},
         {}},
        {"picture names with a space or a dot where Windows drops them; «..» is a folder",
         [](const TestFolder& f) {
             // These names do load, so the warnings are not about absent files. They are about a
             // space or dot at the end of a folder's or file's name, which would work here and
             // fail where the system strips it.
             QFile png(f.writePicture("p.png", 20, 20));
             ASSERT_TRUE(png.open(QIODevice::ReadOnly));
             const QByteArray bytes = png.readAll();
             // The files are there under both names, whichever the loader looks for.
             f.write("p.png ", bytes);
             f.write("pics/q.png", bytes);
             f.write("pics./q.png.", bytes);
             f.write("pics./q.png", bytes);
             f.write("pics ./q.png", bytes);
             const QString self = QFileInfo(f.path()).fileName();
             f.writeTest(header +
                         QStringLiteral("А\n\\p.png \nД\n.1\nБ\n\\pics.\\q.png\nД\n.1\n"
                                        "В\n\\pics.\\q.png.\nД\n.1\n") +
                         QStringLiteral("Г\n\\..\\%1\\.\\p.png\nД\n.1\n").arg(self) +
                         QStringLiteral("Е\n\\pics .\\q.png\nД\n.1\n"));
         },
         {QStringLiteral("%FILE%7: предупреждение: в имени картинки «\\p.png » в конце имени "
                         "файла или папки стоит пробел: Windows отбрасывает пробелы и точки в "
                         "конце имён, и у самого файла его, скорее всего, нет; уберите его из "
                         "строки картинки"),
          QStringLiteral("%FILE%11: предупреждение: в имени картинки «\\pics.\\q.png» в конце "
                         "имени файла или папки стоит точка: Windows отбрасывает пробелы и точки "
                         "в конце имён, и у самого файла её, скорее всего, нет; уберите её из "
                         "строки картинки"),
          QStringLiteral("%FILE%15: предупреждение: в имени картинки «\\pics.\\q.png.» в конце "
                         "имени файла или папки стоит точка: Windows отбрасывает пробелы и точки "
                         "в конце имён, и у самого файла её, скорее всего, нет; уберите её из "
                         "строки картинки"),
          QStringLiteral("%FILE%23: предупреждение: в имени картинки «\\pics .\\q.png» в конце "
                         "имени файла или папки стоят пробелы и точки: Windows отбрасывает "
                         "пробелы и точки в конце имён, и у самого файла их, скорее всего, нет; "
                         "уберите их из строки картинки")},
         {}},
        {"an answer wider than its button",
         [](const TestFolder& f) {
             // Twelve words of five letters with eleven spaces make 71 characters. With 32 of them
             // visible, 39 are cut off: "ово" from the sixth word and the six whole words after
             // it, each with its space, just the tail that the warning quotes.
             f.writeTest(header + QStringLiteral("В\n.\nКороткий\n,0\n") + words(12) +
                         QStringLiteral("\n.1\n"));
         },
         {QStringLiteral("%FILE%10: предупреждение: ответ 2 вопроса 1 шире окна (видно знаков: 32 "
                         "из 71), и конец «…ово слово слово слово слово слово слово» не "
                         "поместится; сократите ответ или перенесите часть в текст вопроса")},
         {}},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        // An ASSERT that fails inside prepare leaves only that lambda, so the checker still runs
        // on the folder as far as it was filled.
        c.prepare(folder);
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << c.name << ": " << report.err.join("\n").toStdString();
        QStringList expected = c.warnings;
        // The placeholders are replaced as plain text and not through QString::arg, because
        // expected texts may contain a "%3" of their own that has to stay. %FILE% ends in a colon,
        // so that the line number can follow it directly in the table.
        expected.replaceInStrings(QStringLiteral("%FILE%"), canonical(folder) + "/test.txt:");
        expected.replaceInStrings(QStringLiteral("%DIR%"), canonical(folder));
        EXPECT_EQ(messagesOf(report), expected) << c.name;
        // The closing count is derived from the case's own list, so a new warning in a case needs
        // no second number to be kept in step.
        EXPECT_EQ(report.out.last(),
                  expected.isEmpty() ? QStringLiteral("Предупреждений нет")
                                     : QStringLiteral("Предупреждений: %1").arg(expected.size()))
            << c.name;
        // Summary lines are looked up one by one wherever they stand in the report, which lets a
        // case name only the totals or levels it is about.
        for (const QString& line : c.summary)
            EXPECT_TRUE(report.out.contains(line))
                << c.name << ": no «" << line.toStdString() << "» in\n"
                << report.out.join("\n").toStdString();
    }
}

namespace {

// The first count fortunes of Debian's fortunes-ru that Windows-1251, KOI8-R and CP866 can all
// write, each as its lines.
QList<QStringList> realFortunes(int count) {
    // The text comes from an installed package and not from this repository. Without it the
    // function throws, which googletest reports as a failure with the advice in the message; the
    // test is not silently skipped.
    QFile file(QStringLiteral("/usr/share/games/fortunes/ru/knowledge"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no fortunes: bash tools/setup.sh test installs fortunes-ru");
    QList<QStringList> fortunes;
    QStringList current;
    // In a fortune file a line with only "%" ends each entry. Lines gather in current until one
    // comes; text after the last "%" is not taken.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line != QLatin1String("%")) {
            current.append(line.trimmed());
            continue;
        }
        bool writable = true;
        // A character that a code page lacks may show up as an error or as "?" in the bytes, so
        // both are checked. A fortune with a question mark of its own is therefore passed over
        // too. All three pages must pass, because the same text is later written in each of them.
        for (const char* page : {"windows-1251", "KOI8-R", "IBM866"}) {
            QStringEncoder encoder(page);
            const QByteArray bytes = encoder.encode(current.join(QLatin1Char('\n')));
            writable = writable && !encoder.hasError() && !bytes.contains('?');
        }
        if (writable)
            fortunes.append(current);
        // Cleared whether or not the fortune was kept; otherwise the lines of a rejected one would
        // run into the next.
        current.clear();
        if (fortunes.size() == count)
            break;
    }
    // The list is shorter than count when the file runs out first, so the caller has to check its
    // size.
    return fortunes;
}

// A test of real text: the first fortune's first line is the title, the second fortune the
// description, each further one a question.
QString realTest(const QList<QStringList>& fortunes) {
    // At least one fortune with at least one line is needed. With a single fortune its first line
    // is the title, the description stays empty, and the loop starts at 0 so that the same fortune
    // is also the one question. With 12, the first two go to the title and description and the
    // other ten become questions.
    QString text = fortunes[0][0] + QStringLiteral("\n");
    if (fortunes.size() > 1)
        text += fortunes[1].join(QLatin1Char('\n')) + QStringLiteral("\n");
    text += QStringLiteral(".\nВсе\n0\n.\n");
    for (qsizetype i = fortunes.size() > 1 ? 2 : 0; i < fortunes.size(); ++i)
        text += fortunes[i].join(QLatin1Char('\n')) + QStringLiteral("\n.\nДа\n,1\nНет\n.0\n");
    return text;
}

// The line ends become CR LF before the encoding, as in a file saved by a Windows editor. The text
// must come in with bare LF, since an existing CR LF would get a second CR.
QByteArray inCodePage(const QString& text, const char* page) {
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder encoder(page);
    return encoder.encode(crlf);
}

// Real text may well bring other warnings, about its length for instance, and the tests that use
// this function are not about them. Just the messages that speak of an encoding are kept.
QStringList encodingMessages(const check::Report& report) {
    QStringList lines;
    for (const QString& line : messagesOf(report))
        if (line.contains(QStringLiteral("в кодировке")))
            lines.append(line);
    return lines;
}

} // namespace

// The same real text is saved in several code pages, and the checker may warn only where the
// program would show it garbled. For KOI8-R and CP866 the test goes on to run the command from the
// warning and checks the folder again.
TEST(Check, RealRussianTextIsTakenInTheCodePageItWasSavedIn) {
    const QList<QStringList> fortunes = realFortunes(12);
    // realFortunes can return fewer, and the functions below index the list without checking it.
    ASSERT_EQ(fortunes.size(), 12);
    const QString longTest = realTest(fortunes);
    // «Знание - сила.» as the title and the one question, 10 letters in all.
    const QString shortTest = realTest({fortunes[0]});
    // Capitals are the harder case: the bytes of Windows-1251 capitals, 0xC0 to 0xDF, are small
    // letters in KOI8-R, so the text looks like ordinary lower case when read in the wrong page.
    const QString capitals = shortTest.toUpper();
    const struct {
        const char* name;
        QString text;
        // This is the name the encoder is created by. It can differ from the one the warning
        // prints and passes to iconv: the text written as IBM866 is reported as CP866.
        const char* page;
        // The code page the warning names; none for no warning.
        const char* warned;
    } cases[] = {
        {"12 fortunes in UTF-8", longTest, "UTF-8", nullptr},
        {"12 fortunes in Windows-1251", longTest, "windows-1251", nullptr},
        {"12 fortunes in KOI8-R", longTest, "KOI8-R", "KOI8-R"},
        {"12 fortunes in CP866", longTest, "IBM866", "CP866"},
        {"one short fortune in Windows-1251", shortTest, "windows-1251", nullptr},
        {"one short fortune in UTF-8", shortTest, "UTF-8", nullptr},
        {"a short test in capitals, Windows-1251", capitals, "windows-1251", nullptr},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        folder.write("test.txt", inCodePage(c.text, c.page));
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << c.name << ": " << report.err.join("\n").toStdString();
        const QStringList lines = encodingMessages(report);
        // For text in UTF-8 or Windows-1251 no message about the encoding may appear, and there is
        // nothing to convert.
        if (!c.warned) {
            EXPECT_EQ(lines, QStringList()) << c.name;
            continue;
        }
        ASSERT_EQ(lines.size(), 1) << c.name;
        const QString path = canonical(folder) + "/test.txt";
        const QString converted = canonical(folder) + "/test.utf8.txt";
        // The result goes to a second file first, because iconv writing over its own input could
        // destroy it. "&&" lets mv replace the original only after a successful conversion. Both
        // paths are put in by one call of arg, so a "%" in a path is not taken for another place
        // to fill.
        const QString command = QStringLiteral("iconv -f %1 -t UTF-8 -o '%2' '%3' && mv '%2' '%3'")
                                    .arg(QLatin1String(c.warned), converted, path);
        // The comparison stops at the opening quote of the garbled text. What the student would
        // see is not spelled out here; the correct title before it is.
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("%1:1: предупреждение: файл, похоже, сохранён в кодировке %2, а "
                           "программа читает его как Windows-1251: вместо «%3» ученик увидит «")
                .arg(path, QLatin1String(c.warned), fortunes[0][0])))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Перекодируйте его в UTF-8: ") + command))
            << lines[0].toStdString();

        // The command the warning gives converts the file, and the test then reads right.
        ASSERT_EQ(QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), command}), 0)
            << c.name;
        // Once converted, the file must be read as UTF-8, give the real title and bring no more
        // messages about the encoding.
        const check::Report after = check::checkFolder(folder.path());
        EXPECT_EQ(encodingMessages(after), QStringList()) << c.name;
        EXPECT_TRUE(after.out.contains(QStringLiteral("Название: ") + fortunes[0][0])) << c.name;
        // The list of files proves that mv took the intermediate test.utf8.txt away and left no
        // other file behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"test.txt"}) << c.name;
    }
}

// The command of the warning keeps each path one word of the shell, whatever its name holds,
// and bash then recodes the file by it.
TEST(Check, RecodeCommandQuotesEachPathForTheShell) {
    // Six letters and a line feed, one byte each; after the conversion they take 13 bytes.
    const QByteArray koi8 = "\xf0\xd2\xc9\xd7\xc5\xd4\n"; // «Привет»
    const struct {
        const char* name;
        // The folder's name, bytes.
        QByteArray folder;
        // Both paths' folder as the command writes it.
        QString quoted;
    } cases[] = {
        {"a Russian name with a space", "мой тест", QStringLiteral("'%1/мой тест")},
        {"a quote", "O'Neil", QStringLiteral("'%1/O'\\''Neil")},
        // The bytes as $'\xf2', then the quote.
        {"a byte outside UTF-8, then a quote", "\xf2'", QStringLiteral("'%1/'$'\\xf2'''\\''")},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        // The folder's name is given in bytes since a name on disk need not be valid UTF-8.
        // fromDisk turns it into a QString, and toDisk below must give the same bytes back, or
        // mkdir and the shell command would mean different folders.
        const QString dir = folder.path() + QLatin1Char('/') + platform::fromDisk(c.folder);
        const QString path = dir + QStringLiteral("/test.txt");
        const QString converted = dir + QStringLiteral("/test.utf8.txt");
        const QString command = platform::recodeToUtf8Command(path, converted, "KOI8-R", 20866);
        // quoted holds an opened quote that is not closed, so the template adds the file's name
        // and the closing quote to it. For O'Neil this gives '…/O'\''Neil/test.txt': the quote is
        // closed, an escaped quote is added, and the quoting starts again. The inner arg fills in
        // the temporary folder before the outer one puts the result into its four places.
        EXPECT_EQ(command,
                  QStringLiteral("iconv -f KOI8-R -t UTF-8 -o %1/test.utf8.txt' %1/test.txt' && "
                                 "mv %1/test.utf8.txt' %1/test.txt'")
                      .arg(c.quoted.arg(folder.path())))
            << c.name;

        // The folder and file are made with POSIX and C calls that take bytes, so that a name
        // outside UTF-8 reaches the disk as it is.
        const QByteArray onDisk = platform::toDisk(path);
        ASSERT_EQ(::mkdir(platform::toDisk(dir).constData(), 0700), 0) << c.name;
        std::FILE* file = std::fopen(onDisk.constData(), "wb");
        ASSERT_NE(file, nullptr) << c.name;
        std::fwrite(koi8.data(), 1, size_t(koi8.size()), file);
        std::fclose(file);
        // Comparing the text of the command shows only how it is quoted. Running it shows that
        // bash splits it into the intended words, since otherwise iconv or mv would not find the
        // paths.
        EXPECT_EQ(QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), command}), 0)
            << c.name;
        char text[64] = {};
        file = std::fopen(onDisk.constData(), "rb");
        ASSERT_NE(file, nullptr) << c.name;
        // The buffer holds 64 bytes, well over the 13 expected. The length that fread returns is
        // passed on, so the comparison covers just the bytes read and does not depend on a closing
        // zero.
        const size_t length = std::fread(text, 1, sizeof text, file);
        std::fclose(file);
        EXPECT_EQ(QString::fromUtf8(text, qsizetype(length)), QStringLiteral("Привет\n")) << c.name;
        // The intermediate file must have been renamed, not copied. It would also keep rmdir below
        // from removing the folder.
        EXPECT_FALSE(platform::exists(converted)) << c.name;
        // Qt's own removal of the folder does not reach a name outside UTF-8.
        ::unlink(onDisk.constData());
        ::rmdir(platform::toDisk(dir).constData());
    }
}

namespace {

// The texts both programs give for a fault: the program's box (and stderr), and the
// checker's lines in the form editors read.
QString programsText(const QString& path, int line, const QString& fault, int noteLine,
                     const QString& note) {
    // A fault with a line puts the path and line first, and one without puts the path last: "файл
    // теста пуст: …/test.txt". Path, number and fault are filled in together, so a "%" in one of
    // them is not mistaken for a place.
    QString text = line > 0 ? QStringLiteral("Ошибка в файле теста %1, строка %2: %3")
                                  .arg(path, QString::number(line), fault)
                            : QStringLiteral("%1: %2").arg(fault, path);
    // A note with a line of its own is introduced by that line, for example "Строка 5: …";
    // otherwise it follows on a new line as it is. A note is allowed even when the fault has no
    // line, which the missing test file relies on.
    if (!note.isEmpty())
        text += noteLine > 0 ? QStringLiteral("\nСтрока %1: %2").arg(noteLine).arg(note)
                             : QStringLiteral("\n") + note;
    return text;
}

QStringList checkersLines(const QString& path, int line, const QString& fault, int noteLine,
                          const QString& note) {
    // Without a line there is just the one entry, and a note is left out even if given.
    if (line == 0)
        return {QStringLiteral("%1: ошибка: %2").arg(path, fault)};
    // The form is path, line, kind and text, separated by colons. A note is an entry of its own
    // and needs a line too, so one with noteLine 0 takes the line of the fault.
    QStringList lines{QStringLiteral("%1:%2: ошибка: %3").arg(path).arg(line).arg(fault)};
    if (!note.isEmpty())
        lines.append(QStringLiteral("%1:%2: примечание: %3")
                         .arg(path)
                         .arg(noteLine > 0 ? noteLine : line)
                         .arg(note));
    return lines;
}

} // namespace

// A teacher's usual mistakes, each named at the line where the reading stopped and, in a
// note, at the line that most likely holds it, with what to do; the same in a file with
// LF, CR LF or lone CR line ends. No line is past the file's last.
TEST(Check, EachMistakeIsNamedAtItsLineWithTheFixInBothPrograms) {
    const QString h = QStringLiteral("Тест\n.\n.\n");
    const QString forgotten = QStringLiteral("возможно, после текста вопроса забыта строка «.»: "
                                             "строка 6 «,1» прочитана как продолжение текста "
                                             "вопроса, а не как строка баллов");
    const struct {
        const char* name;
        QString text;
        int line;
        QString fault;
        // 0 stands for a note without a line of its own, or for no note when the note is empty.
        // The two programs show the former differently, as programsText and checkersLines do.
        int noteLine;
        QString note;
    } cases[] = {
        {"empty file", QString(), 0, QStringLiteral("файл теста пуст"), 0, {}},
        {"a title alone", QStringLiteral("Тест\n"), 1,
         QStringLiteral("файл кончился, а описание теста так и не завершено строкой «.»"), 1,
         QStringLiteral("после описания нужна строка «.», потом таблица уровней и ещё одна "
                        "строка «.»")},
        {"a description never ended", QStringLiteral("Тест\nОписание\nещё\n"), 3,
         QStringLiteral("файл кончился, а описание теста так и не завершено строкой «.»"), 2,
         QStringLiteral("после описания нужна строка «.», потом таблица уровней и ещё одна "
                        "строка «.»")},
        {"a level table never ended", QStringLiteral("Тест\n.\nОтлично\n5\n"), 4,
         QStringLiteral("файл кончился в таблице уровней: нет ни строки «.», которая её "
                        "завершает, ни вопросов"),
         0,
         QStringLiteral("в заголовке теста две строки «.»: одна завершает описание, другая — "
                        "таблицу уровней, даже пустую")},
        {"a level without its minimum",
         QStringLiteral("Тест\n.\nОтлично\n"),
         3,
         QStringLiteral("файл кончился, а у уровня «Отлично» нет строки с минимальным баллом"),
         0,
         {}},
        {"a minimum in words",
         QStringLiteral("Тест\n.\nОтлично\nпять\n.\nВ\n.\nА\n.1\n"),
         4,
         QStringLiteral("здесь должен стоять минимальный балл уровня «Отлично», число, например "
                        "18, а стоит «пять»"),
         0,
         {}},
        {"a minimum one past the largest",
         QStringLiteral("Тест\n.\nОтлично\n32768\n.\nВ\n.\nА\n.1\n"),
         4,
         QStringLiteral("минимальный балл уровня «Отлично» — 32768, а он может быть только от "
                        "-32768 до 32767"),
         0,
         {}},
        {"a minimum one below the smallest",
         QStringLiteral("Тест\n.\nОтлично\n -32769 \n.\nВ\n.\nА\n.1\n"),
         4,
         QStringLiteral("минимальный балл уровня «Отлично» — -32769, а он может быть только от "
                        "-32768 до 32767"),
         0,
         {}},
        {"a blank line between levels",
         QStringLiteral("Тест\n.\nОтлично\n25\n\nХорошо\n18\n.\nВ\n.\nА\n.1\n"), 6,
         QStringLiteral("здесь должен стоять минимальный балл уровня, число, например 18, а "
                        "стоит «Хорошо»"),
         5,
         QStringLiteral(
             "эта строка пустая, а в таблице уровней пустых строк не бывает: уберите её")},
        {"a blank line for a minimum",
         QStringLiteral("Тест\n.\nОтлично\n\n25\n.\nВ\n.\nА\n.1\n"),
         4,
         QStringLiteral("строка пустая, а в таблице уровней пустых строк не бывает: здесь должен "
                        "стоять минимальный балл уровня «Отлично», число, например 18"),
         0,
         {}},
        {"no \".\" after the level table",
         QStringLiteral("Тест\n.\nОтлично\n25\nСколько будет 2+2?\n.\nЧетыре\n.1\n"), 6,
         QStringLiteral("здесь должен стоять минимальный балл уровня «Сколько будет 2+2?», "
                        "число, например 18, а стоит «.»"),
         5,
         QStringLiteral("возможно, в заголовке не хватает строки «.» — после описания или после "
                        "таблицы уровней, — и текст вопроса прочитан как уровень")},
        {"a fifth level", QStringLiteral("Тест\n.\na\n4\nb\n3\nc\n2\nd\n1\ne\n0\n.\nВ\n.\nА\n.1\n"),
         11, QStringLiteral("пятый уровень, а уровней может быть не больше четырёх"), 11,
         QStringLiteral("если таблица уровней кончилась, поставьте перед этой строкой строку «.»")},
        {"no question", h, 3, QStringLiteral("после таблицы уровней нет ни одного вопроса"), 0, {}},
        {"no question but blank lines",
         h + QStringLiteral("\n \n"),
         3,
         QStringLiteral("после таблицы уровней нет ни одного вопроса"),
         0,
         {}},
        {"a question without answers at the end",
         h + QStringLiteral("Вопрос\n.\n"),
         5,
         QStringLiteral("файл кончился, а у вопроса, начатого на строке 4, нет ни одного ответа"),
         0,
         {}},
        {"an answer without its points line",
         h + QStringLiteral("Вопрос\n.\nДа\n,1\nНет\n"),
         8,
         QStringLiteral("файл кончился, а у ответа, начатого на строке 8, нет строки баллов: «,» "
                        "и цифра, а у последнего ответа вопроса «.» и цифра"),
         0,
         {}},
        {"points in words",
         h + QStringLiteral("Вопрос\n.\nДа\n,x\nНет\n.0\n"),
         7,
         QStringLiteral("в строке баллов «,x» после «,» нет цифры от 0 до 9"),
         0,
         {}},
        {"a space before the points",
         h + QStringLiteral("Вопрос\n.\nДа\n, 5\nНет\n.0\n"),
         7,
         QStringLiteral("в строке баллов «, 5» после «,» нет цифры от 0 до 9: уберите пробел "
                        "перед цифрой, «,5»"),
         0,
         {}},
        {"an answer's text beginning with dots",
         h + QStringLiteral("Вопрос\n.\nДа\n,1\n...и так далее\n.0\n"), 8,
         QStringLiteral("в строке баллов «...и так далее» после «.» нет цифры от 0 до 9"), 8,
         QStringLiteral("если это текст ответа, а не строка баллов, он не может начинаться с «.»: "
                        "с него начинаются строки баллов")},
        {"a \".\" forgotten after a question's text",
         h + QStringLiteral("Вопрос 1\nДа\n,1\nНет\n.0\nВопрос 2\n.\nА\n.1\n"), 10,
         QStringLiteral("в строке баллов «.» после «.» нет цифры от 0 до 9"), 4, forgotten},
        {"a \".\" forgotten after the last question's text",
         h + QStringLiteral("Вопрос\nДа\n,1\nНет\n.0\n"), 8,
         QStringLiteral("файл кончился посреди ответов вопроса, начатого на строке 4"), 4,
         forgotten},
        {"a question without answers before another",
         h + QStringLiteral("Вопрос 1\n.\nВопрос 2\n.\nА\n.1\n"), 7,
         QStringLiteral("в строке баллов «.» после «.» нет цифры от 0 до 9"), 4,
         QStringLiteral("возможно, у этого вопроса нет ни одного ответа, и текст следующего "
                        "вопроса (строка 6) прочитан как его ответ; напишите ответы со строками "
                        "баллов")},
        {"a last answer's points begun with \",\" before another question",
         h + QStringLiteral("В1\n.\nДа\n,1\nНет\n,0\nВ2\n.\nА\n.1\n"), 11,
         QStringLiteral("в строке баллов «.» после «.» нет цифры от 0 до 9"), 9,
         QStringLiteral("возможно, ответ перед этой строкой баллов — последний в своём вопросе, и "
                        "её нужно начать с «.»; тогда следующий вопрос начинается со строки 10")},
        {"the last answer's points begun with \",\" at the end",
         h + QStringLiteral("Вопрос\n.\nДа\n,1\nНет\n,0\n"), 9,
         QStringLiteral("файл кончился, а строка баллов на строке 9 начинается с «,», и за ней "
                        "должен идти ещё один ответ"),
         9,
         QStringLiteral("если это последний ответ вопроса на строке 4, его строка баллов должна "
                        "начинаться с «.»")},
        {"a line after the last question", h + QStringLiteral("В\n.\nА\n.1\nлишнее\n"), 8,
         QStringLiteral("файл кончился, а у вопроса, начатого на строке 8, нет строки «.» после "
                        "текста и нет ответов"),
         8,
         QStringLiteral("если это лишние строки после последнего вопроса, уберите их: после его "
                        "строки баллов в файле ничего быть не должно")},
        {"a fifth answer", h + QStringLiteral("Вопрос\n.\na\n,1\nb\n,1\nc\n,1\nd\n,1\ne\n.1\n"), 15,
         QStringLiteral("пятый ответ вопроса, начатого на строке 4, а ответов может быть не "
                        "больше четырёх"),
         13,
         QStringLiteral("строка баллов четвёртого ответа начинается с «,», и за ней ждут ещё "
                        "ответ; у последнего ответа вопроса она начинается с «.»")},
        {"a question whose answers all lack text",
         h + QStringLiteral("В\n.\nА\n.1\nВопрос\n\\p.png\n,1\n.0\nВ\n.\nА\n.1\n"),
         8,
         QStringLiteral("ни у одного ответа вопроса 2 нет текста: ученику нечего выбрать, и "
                        "пройти тест до конца нельзя; напишите текст ответа над его строкой "
                        "баллов"),
         0,
         {}},
    };
    const struct {
        const char* name;
        // The cases are written with LF, and testFileBytes is given the line end to use. The
        // expected line numbers are shared by all variants, so a CR LF counted twice or a lone CR
        // not counted would show at once.
        QString lineEnd;
        // UTF-8 goes with LF and Windows-1251 with the other two, so both decodings are covered
        // without trying every pair.
        Encoding encoding;
    } variants[] = {{"LF", QStringLiteral("\n"), Encoding::Utf8},
                    {"CR LF", QStringLiteral("\r\n"), Encoding::Cp1251},
                    {"CR", QStringLiteral("\r"), Encoding::Cp1251}};
    for (const auto& c : cases) {
        for (const auto& v : variants) {
            const QByteArray bytes = testsupport::testFileBytes(c.text, v.encoding, v.lineEnd);
            RunningTest program([&](const TestFolder& f) { f.write("test.txt", bytes); });
            // A faulty file must keep the program from starting a test at all. ASSERT stops here
            // because the comparisons below make sense only for a refused start.
            ASSERT_FALSE(program.started()) << c.name << ", " << v.name;
            const QString path = canonical(program.folder()) + QStringLiteral("/test.txt");
            // One report and no more is allowed: the list has a single entry, with the note as
            // part of its text.
            EXPECT_EQ(program.reports(),
                      QStringList{programsText(path, c.line, c.fault, c.noteLine, c.note)})
                << c.name << ", " << v.name;

            // The checker is run on the very folder the program has just refused, so both are
            // judged by the same bytes. Its report must go entirely to err, with status 1 and an
            // empty out, not even a partial summary.
            const check::Report report = check::checkFolder(program.folder().path());
            EXPECT_EQ(report.status, 1) << c.name << ", " << v.name;
            EXPECT_TRUE(report.out.isEmpty()) << c.name << ", " << v.name;
            EXPECT_EQ(report.err, checkersLines(path, c.line, c.fault, c.noteLine, c.note))
                << c.name << ", " << v.name;
        }
    }
}

// Each warning at its own line, the same in a file with LF, CR LF or lone CR line ends.
TEST(Check, WarningsNameTheSameLinesWhateverTheLineEnds) {
    const QString text = QStringLiteral("Тест\n.\nХорошо\n5\nОтлично\n9\n.\n"
                                        "В\n\\нет.png\nбежать\n0\nдом\n,10\n\nстоять\n.9\n"
                                        "\nВ2\n.\nА\n,1\nБ\n.0\n");
    // The order matters as well as the numbers: the warnings are expected sorted by line, although
    // they concern levels, pictures and text.
    const std::vector<int> expected = {5, 6, 7, 9, 11, 13, 14, 17};
    for (const QString& lineEnd :
         {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        TestFolder folder;
        folder.write("test.txt", testsupport::testFileBytes(text, Encoding::Cp1251, lineEnd));
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << report.err.join("\n").toStdString();
        std::vector<int> lines;
        // The line number is what stands between the first and second colon of a message, so the
        // folder's path must not contain a colon. A message without a number would give 0 and fail
        // the comparison.
        for (const QString& line : messagesOf(report))
            lines.push_back(line.section(QLatin1Char(':'), 1, 1).toInt());
        EXPECT_EQ(lines, expected) << messagesOf(report).join("\n").toStdString();
    }
}

// What is not a line's fault: a missing file (the program's advice is on where to start it),
// a test file under another letter case.
TEST(Check, FileFaultsAreNamedByTheFileInBothPrograms) {
    {
        // Nothing is written, so the folder exists and has no test file.
        RunningTest program([](const TestFolder&) {});
        ASSERT_FALSE(program.started());
        const QString path = canonical(program.folder()) + QStringLiteral("/test.txt");
        // The note is the one LineSource::open attaches when the file is missing. It has no line,
        // so it follows the fault on a line of its own.
        EXPECT_EQ(program.reports(),
                  QStringList{programsText(path, 0, QStringLiteral("не найден файл теста"), 0,
                                           QStringLiteral("Программа ищет test.txt в той папке, "
                                                          "в которой её запустили: запустите её "
                                                          "в папке теста."))});
        const check::Report report = check::checkFolder(program.folder().path());
        EXPECT_EQ(report.status, 1);
        // The checker gives the fault without the program's advice, which speaks of the folder the
        // program was started in.
        EXPECT_EQ(report.err, QStringList{path + QStringLiteral(": ошибка: не найден файл теста")});
    }
    {
        RunningTest program([](const TestFolder& f) {
            f.write("TEST.TXT", testsupport::testFileBytes(QStringLiteral("Тест\n.\n.\n")));
        });
        ASSERT_FALSE(program.started());
        const QString path = canonical(program.folder()) + QStringLiteral("/TEST.TXT");
        const QString fault = QStringLiteral("после таблицы уровней нет ни одного вопроса");
        EXPECT_EQ(program.reports(), QStringList{programsText(path, 3, fault, 0, {})});
        EXPECT_EQ(check::checkFolder(program.folder().path()).err,
                  checkersLines(path, 3, fault, 0, {}));
    }
}

namespace {

// A total is the index of its bit, so the list comes out in rising order and without repeats.
// Totals beyond the set's size cannot appear in it, however large highest is.
std::vector<int> possibleOf(const check::Totals& totals) {
    std::vector<int> possible;
    for (int t = 0; t < int(totals.possible.size()); ++t)
        if (totals.possible.test(std::size_t(t)))
            possible.push_back(t);
    return possible;
}

} // namespace

TEST(Check, TotalsAreExactAndBoundedByTheProgramsRange) {
    // The totals are 0 or 5, plus 0 or 5, plus 2. That gives 2, 7 and 12: the repeated 5 adds
    // nothing new, the order of the points does not matter, and the question with no points at all
    // leaves the totals as they are instead of emptying them.
    const check::Totals gaps = check::possibleTotals({{0, 5}, {5, 0, 5}, {2}, {}});
    EXPECT_EQ(gaps.lowest, 2);
    EXPECT_EQ(gaps.highest, 12);
    EXPECT_EQ(possibleOf(gaps), (std::vector<int>{2, 7, 12}));

    // The table has a single level, so in the checks below the list of warnings is either empty or
    // holds the one about the program's range.
    testfile::Summary levels;
    levels.levelCount = 1;
    levels.levelText[0] = QStringLiteral("Все");
    const check::LevelLines lines{{3, 5, 7, 9}, 5};
    const auto warningsFor = [&](const std::vector<std::vector<std::int16_t>>& points) {
        std::vector<int> firstLines;
        for (std::size_t q = 0; q < points.size(); ++q)
            firstLines.push_back(6 + 4 * int(q));
        QStringList out;
        for (const check::Message& m :
             check::levelWarnings(levels, check::possibleTotals(points), lines, firstLines, "t"))
            out.append(check::messageLine(m));
        return out;
    };
    const QString stop = QStringLiteral("программа остановится с сообщением «сумма баллов больше "
                                        "32767»");
    // Question 3641's first line.
    const QString at3641 = QStringLiteral("t:%1: предупреждение: ").arg(6 + 4 * 3640);

    // 3640 questions of up to 9 points make 32760; the last question brings the highest total
    // to 32767, the program's largest, or to 32768, one past it.
    std::vector<std::vector<std::int16_t>> points(3640, {0, 9});
    points.push_back({0, 7});
    EXPECT_EQ(warningsFor(points), QStringList());
    points.back() = {0, 8};
    // The highest total is the true sum even when it is past what the program can hold, while the
    // set still contains the reachable ones, such as 32760 for a student who gets 0 on the last
    // question.
    const check::Totals edge = check::possibleTotals(points);
    EXPECT_EQ(edge.highest, 32768);
    EXPECT_TRUE(edge.possible.test(32760));
    // Only a student with the highest points fails here, so the warning speaks of question 3641
    // "or later" and of those whose total grows too large.
    EXPECT_EQ(warningsFor(points),
              QStringList{at3641 +
                          QStringLiteral("наибольшая сумма, 32768, больше 32767: у того, "
                                         "чья сумма станет больше, на вопросе 3641 или "
                                         "позже ") +
                          stop + QStringLiteral("; уменьшите баллы или число вопросов")});

    // Every total passes 32767: every student meets the stop, and no list of totals is empty.
    const std::vector<std::vector<std::int16_t>> all(4000, {9});
    const check::Totals none = check::possibleTotals(all);
    EXPECT_EQ(none.lowest, 36000);
    EXPECT_EQ(possibleOf(none), std::vector<int>());
    EXPECT_EQ(warningsFor(all),
              QStringList{at3641 +
                          QStringLiteral("даже наименьшая сумма, 36000, больше 32767: на "
                                         "вопросе 3641 ") +
                          stop +
                          QStringLiteral(" у любого ученика, и итога не увидит никто; уменьшите "
                                         "баллы или число вопросов")});
}

// Every control character but the tab is shown; printable text, Cyrillic and the no-break
// space (U+00A0, just past the C1 block) stand as they are.
TEST(Check, ControlCharactersAreShownAsSigns) {
    const struct {
        QString text;
        // Shown turns CR and LF into ^M and ^J like other control characters, which keeps the text
        // on one line. Kept leaves them as line breaks and still shows the rest, such as U+0007.
        check::LineBreaks lineBreaks;
        // Up to U+007F a control character is written with a caret and the character whose code
        // differs by 0x40: 0x01 gives ^A, 0x1B gives ^[ and 0x7F gives ^?. From U+0080 to U+009F
        // its code is written out, as in <U+009B>.
        QString shown;
    } cases[] = {
        {QStringLiteral("Тест\x1b[31m\tА"), check::LineBreaks::Shown,
         QStringLiteral("Тест^[[31m\tА")},
        {QStringLiteral("a\x01\x1f\x7f"), check::LineBreaks::Shown, QStringLiteral("a^A^_^?")},
        {QStringLiteral("a\r\nb"), check::LineBreaks::Shown, QStringLiteral("a^M^Jb")},
        {QStringLiteral("a\r\nb\x07"), check::LineBreaks::Kept, QStringLiteral("a\r\nb^G")},
        {QStringLiteral("\u0080\u009b\u009f\u00a0ё"), check::LineBreaks::Shown,
         QStringLiteral("<U+0080><U+009B><U+009F>\u00a0ё")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check::visibleControls(c.text, c.lineBreaks), c.shown);
}

// Another code page is named only from a margin of 30 on: the KOI8-R text read a byte more
// at a time, its margin passing 30 on the way, close to it on either side.
TEST(Check, AnotherCodePageIsNamedFromAMarginOfThirty) {
    QStringEncoder encoder("KOI8-R");
    // KOI8-R takes one byte for a character, so the text can be cut after any byte without
    // splitting a letter.
    const QByteArray koi8 = encoder.encode(
        QStringLiteral("Проверка знаний по географии для учеников седьмого класса средней "
                       "школы: материки, океаны, реки и горы нашей планеты"));
    // The starting values lie outside the limits checked at the end. If no margin fell on one side
    // of 30, its value would stay at 0 or 100 and the test would fail instead of passing with
    // nothing tried.
    double nearestBelow = 0;
    double nearestAbove = 100;
    for (qsizetype end = 1; end <= koi8.size(); ++end) {
        // A new guess is made for each length and given all the bytes from the start, so that
        // nothing is carried over from the length before.
        check::CodePageGuess guess;
        guess.feed(koi8.left(end));
        const double margin = guess.margin();
        if (margin < 30.0)
            nearestBelow = std::max(nearestBelow, margin);
        else
            nearestAbove = std::min(nearestAbove, margin);
        // A margin of exactly 30 already counts as KOI8-R. Below it the verdict stays Windows-1251
        // even though the text is KOI8-R, since too few bytes speak against it.
        EXPECT_EQ(guess.verdict(),
                  margin < 30.0 ? check::CodePage::Windows1251 : check::CodePage::Koi8r)
            << margin << " after " << end << " bytes";
    }
    // These two checks prove that the verdict was tried close to the threshold: between 28.5 and
    // 30 on one side, and from 30 to 31.5 on the other. A threshold moved to 28 or 32 would
    // therefore fail above. Another sample text has to come as close, or the limits here lose
    // their meaning.
    EXPECT_GT(nearestBelow, 28.5);
    EXPECT_LT(nearestAbove, 31.5);
}
