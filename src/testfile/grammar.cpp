// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"

#include "platform/failure.h"
#include "testfile/numbers.h"

#include <algorithm>

namespace testfile {

namespace {

// Turns a test file into its title, description, level table and question blocks, or raises a
// Failure that says where the grammar broke and often what was probably forgotten. The functions
// share one LineSource and keep no position of their own, so they must run in file order: title,
// description, levels, then nextQuestionNo and questionBlock in turn until testEnds. Most text
// goes through accumulate, which leaves the marker line that stopped it in curLine for its caller
// to interpret. checkWholeFile makes that same pass between two rewinds, so that a run can start
// afterwards from the first line.
const QString endMarker = QStringLiteral(".");
const QString pictureMarker = QStringLiteral("\\");
const QString answerMarker = QStringLiteral(",");

// The whole marker is compared with a line's first character, so a marker must be one character
// long.
bool startsWith(const QString& line, const QString& marker) { return firstChar(line) == marker; }

// ASCII digits only, unlike QChar::isDigit, which takes digits of other scripts too: the points
// are computed by subtracting '0'.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A line a teacher wrote as a points line: a marker and a digit.
bool looksLikePoints(const QString& line) {
    // The size is tested before line[1] is read. ",5" and ".3" match; a lone "," and ", 5" do not.
    return (startsWith(line, answerMarker) || startsWith(line, endMarker)) && line.size() > 1 &&
           isDigit(line[1]);
}

// A line quoted in a report, cut short: an error box cannot lay out a line of megabytes.
QString quoted(const QString& line) {
    constexpr qsizetype maxQuoted = 80;
    if (line.size() <= maxQuoted)
        return line;
    // Sizes count UTF-16 units, so a cut at 80 could split a surrogate pair. When unit 79 is the
    // first half of one, the cut moves back to 79 and the character is dropped whole.
    const qsizetype cut = line[maxQuoted - 1].isHighSurrogate() ? maxQuoted - 1 : maxQuoted;
    return line.left(cut) + QStringLiteral("…");
}

// Raised at the line that makes text, what the file calls it, longer than any screen shows.
void checkLength(const LineSource& lines, const QString& text, const QString& what) {
    // A text of exactly 100,000 units passes and one of 100,001 fails.
    if (text.size() > maxTextLength)
        lines.fail(QStringLiteral("%1 длиннее %2 знаков: столько не покажет ни один экран")
                       .arg(what)
                       .arg(maxTextLength));
}

[[noreturn]] void failWithNote(const LineSource& lines, const QString& what, int noteLine,
                               const QString& note) {
    platform::Failure failure(what, lines.path(), lines.lineNumber());
    if (!note.isEmpty())
        failure.setNote(noteLine, note);
    throw failure;
}

struct Accumulated {
    QString text;
    // The lines taken that hold more than spaces.
    int filledLines = 0;
    // The file ended before a line with a stop marker.
    bool atEnd = false;
};

// Reads lines into an accumulator, each followed by separator, until a line that starts with
// one of the stop markers, which is left in curLine and not taken, or the end of the file.
Accumulated accumulate(LineSource& lines, const QString& separator,
                       std::initializer_list<const QString*> stops, const QString& what,
                       const std::function<void()>& onLine = {}) {
    // A reference, not a copy: each readLine below shows through it.
    const QString& curLine = lines.curLine();
    Accumulated taken;
    for (;;) {
        // Asked before each read, so a stop line that is the file's very last line still returns
        // with atEnd false.
        if (lines.atEnd()) {
            taken.atEnd = true;
            return taken;
        }
        lines.readLine({});
        // Tested before the line is counted, shown to onLine or appended: a stop line never gets
        // into the text, and no line of the text can begin with one of its stop markers.
        for (const QString* stop : stops)
            if (startsWith(curLine, *stop))
                return taken;
        if (onLine)
            onLine();
        if (!isBlank(curLine))
            ++taken.filledLines;
        // A blank line is appended too, though not counted in filledLines. The length is checked
        // at each line, so that the failure names the line that passes the limit, and before the
        // separator is added: two description lines of 49,999 make 100,000 with the CR LF between
        // them and pass, though the returned text ends with two more.
        taken.text += curLine;
        checkLength(lines, taken.text, what);
        taken.text += separator;
    }
}

// The first line of a question's text that reads as a points line, if any: the sign of a
// forgotten ".".
struct BlockReading {
    // 0 stands for no such line; a question comes after the header, so its real line numbers are
    // higher.
    int pointsInText = 0;
    QString pointsInTextLine;
};

// The answers ran into the question's text: its "." was forgotten. Named at the question.
QString forgottenEndNote(const BlockReading& reading) {
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a "%1" or "%2" inside the quoted line could itself be replaced.
    return QStringLiteral("возможно, после текста вопроса забыта строка «.»: строка %1 «%2» "
                          "прочитана как продолжение текста вопроса, а не как строка баллов")
        .arg(QString::number(reading.pointsInText), quoted(reading.pointsInTextLine));
}

} // namespace

bool isBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString title(LineSource& lines) {
    if (lines.atEnd())
        throw platform::Failure(QStringLiteral("файл теста пуст"), lines.path());
    lines.readLine({});
    checkLength(lines, lines.curLine(), QStringLiteral("название теста"));
    return lines.curLine();
}

QString description(LineSource& lines) {
    // Taken before accumulate moves on. When the file holds only a title, this is 2 while the last
    // line read is 1, which is why the note takes the smaller of the two.
    const int firstLine = lines.lineNumber() + 1;
    const Accumulated taken =
        accumulate(lines, QStringLiteral("\r\n"), {&endMarker}, QStringLiteral("описание теста"));
    // The note names the description's first line, where there is one.
    if (taken.atEnd)
        failWithNote(lines,
                     QStringLiteral("файл кончился, а описание теста так и не завершено "
                                    "строкой «.»"),
                     std::min(firstLine, lines.lineNumber()),
                     QStringLiteral("после описания нужна строка «.», потом таблица уровней и "
                                    "ещё одна строка «.»"));
    return taken.text;
}

int levels(LineSource& lines, std::array<QString, maxLevels>& text,
           std::array<std::int16_t, maxLevels>& minimum) {
    const QString& curLine = lines.curLine();
    int index = 0;
    for (;;) {
        if (lines.atEnd())
            failWithNote(lines,
                         QStringLiteral("файл кончился в таблице уровней: нет ни строки «.», "
                                        "которая её завершает, ни вопросов"),
                         0,
                         QStringLiteral("в заголовке теста две строки «.»: одна завершает "
                                        "описание, другая — таблицу уровней, даже пустую"));
        lines.readLine({});
        // A "." where a level's text is due ends the table, so one straight after the description
        // gives an empty table and returns 0. It is tested before the limit, so four entries
        // followed by "." are accepted and only a fifth text fails.
        if (!startsWith(curLine, endMarker)) {
            if (index >= maxLevels)
                failWithNote(lines,
                             QStringLiteral("пятый уровень, а уровней может быть не больше "
                                            "четырёх"),
                             lines.lineNumber(),
                             QStringLiteral("если таблица уровней кончилась, поставьте перед "
                                            "этой строкой строку «.»"));
            checkLength(lines, curLine, QStringLiteral("текст уровня"));
            // Copied now because the next read replaces curLine. It is stored before the minimum
            // is checked, so a failure can leave the caller's arrays partly filled.
            text[index] = curLine;
            const int textLine = lines.lineNumber();
            if (lines.atEnd())
                lines.fail(QStringLiteral("файл кончился, а у уровня «%1» нет строки с "
                                          "минимальным баллом")
                               .arg(quoted(text[index])));
            lines.readLine({});
            const auto value = toInt16(curLine);
            // Every path through this block raises, so value can be dereferenced after it. The
            // checks run from the surest cause to the guesses.
            if (!value) {
                // A blank level's name would show as «».
                const QString level = isBlank(text[index])
                                          ? QString()
                                          : QStringLiteral(" «%1»").arg(quoted(text[index]));
                if (isBlank(curLine))
                    lines.fail(QStringLiteral("строка пустая, а в таблице уровней пустых строк "
                                              "не бывает: здесь должен стоять минимальный балл "
                                              "уровня%1, число, например 18")
                                   .arg(level));
                // toInt16 has already refused the line, so a number here is one out of range, such
                // as 40000.
                if (isNumber(curLine))
                    lines.fail(QStringLiteral("минимальный балл уровня%1 — %2, а он может "
                                              "быть только от -32768 до 32767")
                                   .arg(level, quoted(curLine.trimmed())));
                const QString what = QStringLiteral("здесь должен стоять минимальный балл уровня"
                                                    "%1, число, например 18, а стоит «%2»")
                                         .arg(level, quoted(curLine));
                // A stray empty line was taken as the level's text, which pushed the real text
                // into the minimum's place. The note therefore points at textLine, not at the
                // current line.
                if (isBlank(text[index]))
                    failWithNote(lines, what, textLine,
                                 QStringLiteral("эта строка пустая, а в таблице уровней пустых "
                                                "строк не бывает: уберите её"));
                // A question's text read as a level, and its "." as the minimum.
                if (startsWith(curLine, endMarker))
                    failWithNote(lines, what, textLine,
                                 QStringLiteral("возможно, в заголовке не хватает строки «.» — "
                                                "после описания или после таблицы уровней, — и "
                                                "текст вопроса прочитан как уровень"));
                lines.fail(what);
            }
            minimum[index] = *value;
            // Counted before the test below, so an entry whose minimum converts but begins with
            // "." is included in the result.
            ++index;
        }
        // After an entry the line tested is its minimum line.
        if (startsWith(curLine, endMarker))
            return index;
    }
}

QuestionBlock questionBlock(LineSource& lines) {
    const QString& curLine = lines.curLine();
    QuestionBlock block;
    BlockReading reading;
    block.firstLine = lines.lineNumber() + 1;
    const Accumulated question =
        accumulate(lines, QStringLiteral(" "), {&endMarker, &pictureMarker},
                   QStringLiteral("текст вопроса"), [&] {
                       // Only lines with "," can match here, since a "." line has already stopped
                       // accumulate. A match is no error in itself, as a text may hold such a
                       // line: it is kept only to explain a later failure.
                       if (reading.pointsInText == 0 && looksLikePoints(curLine)) {
                           reading.pointsInText = lines.lineNumber();
                           reading.pointsInTextLine = curLine;
                       }
                   });
    if (question.atEnd)
        failWithNote(lines,
                     QStringLiteral("файл кончился, а у вопроса, начатого на строке %1, нет "
                                    "строки «.» после текста и нет ответов")
                         .arg(block.firstLine),
                     block.firstLine,
                     QStringLiteral("если это лишние строки после последнего вопроса, уберите "
                                    "их: после его строки баллов в файле ничего быть не должно"));
    block.text = question.text;
    block.textEndLine = lines.lineNumber();
    // The picture line ends the text in place of ".", so the first answer starts on the very next
    // line. Everything after the backslash is the name, and a lone backslash gives an empty name,
    // not an absent one.
    if (startsWith(curLine, pictureMarker)) {
        block.picture = curLine.mid(1);
        block.pictureLine = lines.lineNumber();
    }
    // The body runs at least once, so a returned block has an answer. Each turn must end with
    // curLine still on the answer's points line, since the loop condition reads its marker: ",0",
    // ",1", ".0" make three answers.
    do {
        Answer answer;
        answer.firstLine = lines.lineNumber() + 1;
        const Accumulated taken =
            accumulate(lines, QStringLiteral(" "), {&endMarker, &answerMarker},
                       QStringLiteral("текст ответа"));
        if (taken.atEnd) {
            if (reading.pointsInText)
                failWithNote(lines,
                             QStringLiteral("файл кончился посреди ответов вопроса, начатого на "
                                            "строке %1")
                                 .arg(block.firstLine),
                             block.firstLine, forgottenEndNote(reading));
            if (block.answers.empty() && taken.filledLines == 0)
                lines.fail(QStringLiteral("файл кончился, а у вопроса, начатого на строке %1, "
                                          "нет ни одного ответа")
                               .arg(block.firstLine));
            // With no answers yet, the check above has already raised, so back() has an element.
            if (taken.filledLines == 0) {
                const Answer& last = block.answers.back();
                failWithNote(lines,
                             QStringLiteral("файл кончился, а строка баллов на строке %1 "
                                            "начинается с «,», и за ней должен идти ещё один "
                                            "ответ")
                                 .arg(last.pointsLine),
                             last.pointsLine,
                             QStringLiteral("если это последний ответ вопроса на строке %1, его "
                                            "строка баллов должна начинаться с «.»")
                                 .arg(block.firstLine));
            }
            lines.fail(QStringLiteral("файл кончился, а у ответа, начатого на строке %1, нет "
                                      "строки баллов: «,» и цифра, а у последнего ответа "
                                      "вопроса «.» и цифра")
                           .arg(answer.firstLine));
        }
        answer.text = taken.text;
        answer.pointsLine = lines.lineNumber();
        // A lone marker has no second character; the null QChar stands in and fails the digit
        // test.
        const QChar digit = curLine.size() > 1 ? curLine[1] : QChar();
        if (!isDigit(digit)) {
            const QString marker = firstChar(curLine).toString();
            QString what = QStringLiteral("в строке баллов «%1» после «%2» нет цифры от 0 до 9")
                               .arg(quoted(curLine), marker);
            const QString rest = curLine.mid(1).trimmed();
            // For ", 5" the trimmed rest is "5", and the message proposes ",5".
            if (digit == QLatin1Char(' ') && !rest.isEmpty() && isDigit(rest[0]))
                what += QStringLiteral(": уберите пробел перед цифрой, «%1%2»")
                            .arg(marker, rest.left(1));
            if (reading.pointsInText)
                failWithNote(lines, what, block.firstLine, forgottenEndNote(reading));
            // A lone "." that ends a question's text: the reading is one question behind.
            if (curLine.trimmed() == endMarker && block.answers.empty())
                failWithNote(lines, what, block.firstLine,
                             QStringLiteral("возможно, у этого вопроса нет ни одного ответа, "
                                            "и текст следующего вопроса (строка %1) прочитан "
                                            "как его ответ; напишите ответы со строками баллов")
                                 .arg(answer.firstLine));
            // Answers cannot be empty here, as the check above raised for that case. Typical
            // cause: a last answer closed with ",1" instead of ".1", so that the next question's
            // text was read as an answer and its "." as the points line.
            if (curLine.trimmed() == endMarker) {
                const Answer& last = block.answers.back();
                failWithNote(lines, what, last.pointsLine,
                             QStringLiteral("возможно, ответ перед этой строкой баллов — "
                                            "последний в своём вопросе, и её нужно начать с "
                                            "«.»; тогда следующий вопрос начинается со строки "
                                            "%1")
                                 .arg(answer.firstLine));
            }
            // Two or more characters without a digit look like prose; a single one, as in ",x",
            // gets the plain message.
            if (rest.size() > 1 && std::none_of(rest.begin(), rest.end(), isDigit))
                failWithNote(lines, what, lines.lineNumber(),
                             QStringLiteral("если это текст ответа, а не строка баллов, он не "
                                            "может начинаться с «%1»: с него начинаются строки "
                                            "баллов")
                                 .arg(marker));
            lines.fail(what);
        }
        // Only the character after the marker counts, so points run from 0 to 9 and ",12" gives 1.
        answer.points = static_cast<std::int16_t>(digit.unicode() - '0');
        // Checked before the push, so a block never holds more than four answers, the number of
        // options the window has.
        if (block.answers.size() >= maxAnswers) {
            const Answer& fourth = block.answers.back();
            failWithNote(lines,
                         QStringLiteral("пятый ответ вопроса, начатого на строке %1, а ответов "
                                        "может быть не больше четырёх")
                             .arg(block.firstLine),
                         fourth.pointsLine,
                         QStringLiteral("строка баллов четвёртого ответа начинается с «,», и "
                                        "за ней ждут ещё ответ; у последнего ответа вопроса она "
                                        "начинается с «.»"));
        }
        block.answers.push_back(std::move(answer));
    } while (!startsWith(curLine, endMarker));
    return block;
}

std::int16_t nextQuestionNo(std::int16_t number, LineSource& lines) {
    const auto next = addInt16(number, 1);
    // Reported at the first line of the question that is one too many.
    if (!next)
        throw platform::Failure(QStringLiteral("вопросов больше 32767"), lines.path(),
                                lines.lineNumber() + 1);
    return *next;
}

bool testEnds(LineSource& lines) { return lines.atEnd() || lines.onlyBlankRemains(); }

Summary checkWholeFile(const QString& path, const QuestionVisitor& visit) {
    // Declared before lines, which works on it, so that it outlives lines.
    QString curLine;
    LineSource lines(curLine);
    lines.open(path);
    return checkWholeFile(lines, visit);
}

Summary checkWholeFile(LineSource& lines, const QuestionVisitor& visit) {
    lines.rewind();
    Summary summary;
    summary.title = title(lines);
    // The text is not kept, but it must be read to reach the level table.
    description(lines);
    summary.levelCount = levels(lines, summary.levelText, summary.levelMin);
    // The loop below reads a question before it asks for the end; without this check, trailing
    // blank lines would be reported as an unfinished question.
    if (testEnds(lines))
        lines.fail(QStringLiteral("после таблицы уровней нет ни одного вопроса"));
    std::int16_t questionNo = 0;
    do {
        questionNo = nextQuestionNo(questionNo, lines);
        const QuestionBlock block = questionBlock(lines);
        // Empty means that the points line came at once. An answer of one blank line has the text
        // " " and passes.
        if (std::all_of(block.answers.begin(), block.answers.end(),
                        [](const Answer& answer) { return answer.text.isEmpty(); }))
            throw platform::Failure(
                QStringLiteral("ни у одного ответа вопроса %1 нет текста: ученику нечего "
                               "выбрать, и пройти тест до конца нельзя; напишите текст ответа "
                               "над его строкой баллов")
                    .arg(questionNo),
                lines.path(), block.firstLine);
        // Called while the reading goes on, so a visitor may have seen several blocks before a
        // later one raises.
        if (visit)
            visit(questionNo, block.firstLine, block);
    } while (!testEnds(lines));
    // Form1 reads the title from this same source next. A Failure skips this step and leaves the
    // source where it stopped.
    lines.rewind();
    summary.questions = questionNo;
    return summary;
}

int verdictLevel(int total, const std::array<std::int16_t, maxLevels>& minimum) {
    int level = 1;
    // Levels count from 1 and the array from 0. With minimums 18, 12, 6, 0 a total of 13 misses 18
    // and reaches 12, giving level 2; a total of 3 gives level 4 without its minimum being read.
    // An unlisted entry left at 0 stops the search for any total from 0 up: 5 against 18, 0, 0, 0
    // gives level 2.
    while (level < maxLevels && total < minimum[level - 1])
        ++level;
    return level;
}

} // namespace testfile
