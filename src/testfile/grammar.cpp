// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"

#include "platform/failure.h"
#include "testfile/numbers.h"

namespace testfile {

namespace {

const QString endMarker = QStringLiteral(".");
const QString pictureMarker = QStringLiteral("\\");
const QString answerMarker = QStringLiteral(",");

bool startsWith(const QString& line, const QString& marker) { return firstChar(line) == marker; }

// A line quoted in a report, cut short: an error box cannot lay out a line of megabytes.
QString quoted(const QString& line) {
    constexpr qsizetype maxQuoted = 80;
    if (line.size() <= maxQuoted)
        return line;
    const qsizetype cut = line[maxQuoted - 1].isHighSurrogate() ? maxQuoted - 1 : maxQuoted;
    return line.left(cut) + QStringLiteral("…");
}

// Raised at the line that makes text, what the file calls it, longer than any screen shows.
void checkLength(const LineSource& lines, const QString& text, const QString& what) {
    if (text.size() > maxTextLength)
        lines.fail(QStringLiteral("%1 длиннее %2 знаков: столько не покажет ни один экран")
                       .arg(what)
                       .arg(maxTextLength));
}

// Reads lines into an accumulator, each followed by separator, until a line that starts with
// one of the stop markers; that line is left in curLine and not taken.
QString accumulate(LineSource& lines, const QString& separator,
                   std::initializer_list<const QString*> stops, const QString& expected,
                   const QString& what) {
    const QString& curLine = lines.curLine();
    QString text;
    for (;;) {
        lines.readLine(expected);
        for (const QString* stop : stops)
            if (startsWith(curLine, *stop))
                return text;
        text += curLine;
        checkLength(lines, text, what);
        text += separator;
    }
}

} // namespace

QString title(LineSource& lines) {
    lines.readLine(QStringLiteral("первая строка с названием теста"));
    checkLength(lines, lines.curLine(), QStringLiteral("название теста"));
    return lines.curLine();
}

QString description(LineSource& lines) {
    return accumulate(lines, QStringLiteral("\r\n"), {&endMarker},
                      QStringLiteral("строка описания теста или строка «.», которая его "
                                     "завершает"),
                      QStringLiteral("описание теста"));
}

int levels(LineSource& lines, std::array<QString, maxLevels>& text,
           std::array<std::int16_t, maxLevels>& minimum) {
    const QString& curLine = lines.curLine();
    int index = 0;
    for (;;) {
        lines.readLine(QStringLiteral("текст уровня или строка «.», которая завершает таблицу "
                                      "уровней"));
        if (!startsWith(curLine, endMarker)) {
            if (index >= maxLevels)
                lines.fail(QStringLiteral("пятый уровень, а их может быть не больше четырёх; "
                                          "ожидалась строка «.», которая завершает таблицу "
                                          "уровней"));
            checkLength(lines, curLine, QStringLiteral("текст уровня"));
            text[index] = curLine;
            lines.readLine(QStringLiteral("строка с минимальным баллом уровня"));
            const auto value = toInt16(curLine);
            if (!value)
                lines.fail(QStringLiteral("минимальный балл уровня должен быть целым числом от "
                                          "-32768 до 32767, а в строке «%1»")
                               .arg(quoted(curLine)));
            minimum[index] = *value;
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
    block.text = accumulate(lines, QStringLiteral(" "), {&endMarker, &pictureMarker},
                            QStringLiteral("текст вопроса, строка «.» или строка «\\» с именем "
                                           "картинки"),
                            QStringLiteral("текст вопроса"));
    if (startsWith(curLine, pictureMarker)) {
        block.picture = curLine.mid(1);
        block.pictureLine = lines.lineNumber();
    }
    do {
        Answer answer;
        answer.text = accumulate(lines, QStringLiteral(" "), {&endMarker, &answerMarker},
                                 QStringLiteral("текст ответа или строка баллов: «,» или «.» и "
                                                "цифра"),
                                 QStringLiteral("текст ответа"));
        const QChar digit = curLine.size() > 1 ? curLine[1] : QChar();
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            lines.fail(QStringLiteral("в строке баллов за «%1» должна стоять цифра от 0 до 9, "
                                      "а строка такая: «%2»")
                           .arg(firstChar(curLine), quoted(curLine)));
        answer.points = static_cast<std::int16_t>(digit.unicode() - '0');
        if (block.answers.size() >= maxAnswers)
            lines.fail(QStringLiteral("пятый ответ, а их может быть не больше четырёх; строка "
                                      "баллов четвёртого ответа должна начинаться с «.»"));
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
    QString curLine;
    LineSource lines(curLine);
    lines.open(path);
    return checkWholeFile(lines, visit);
}

Summary checkWholeFile(LineSource& lines, const QuestionVisitor& visit) {
    lines.rewind();
    Summary summary;
    summary.title = title(lines);
    description(lines);
    summary.levelCount = levels(lines, summary.levelText, summary.levelMin);
    std::int16_t questionNo = 0;
    do {
        questionNo = nextQuestionNo(questionNo, lines);
        const int firstLine = lines.lineNumber() + 1;
        const QuestionBlock block = questionBlock(lines);
        if (visit)
            visit(questionNo, firstLine, block);
    } while (!testEnds(lines));
    lines.rewind();
    summary.questions = questionNo;
    return summary;
}

int verdictLevel(int total, const std::array<std::int16_t, maxLevels>& minimum) {
    int level = 1;
    while (level < maxLevels && total < minimum[level - 1])
        ++level;
    return level;
}

} // namespace testfile
