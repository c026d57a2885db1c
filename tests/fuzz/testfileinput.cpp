// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"
#include "platform/failure.h"
#include "testfile/grammar.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace fuzzinput {

namespace {

constexpr qsizetype maxReason = 400;

// One folder for the whole process: a fuzzer runs millions of inputs.
QString scratchFile(const QString& name) {
    static const QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    return dir.filePath(name);
}

void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot write the input file");
}

// Lines as the line source counts them: CR LF, a lone CR and a lone LF each end one, and a
// UTF-8 byte order mark is none of the text.
int lineCount(QByteArrayView bytes) {
    int lines = 0;
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype size = bytes.size();
    while (i < size) {
        while (i < size && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        if (i < size)
            i += bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n' ? 2 : 1;
        ++lines;
    }
    return lines;
}

struct Read {
    int questions = 0;
    std::optional<platform::Failure> failure;
    // A block the grammar should never have given.
    QString fault;
    // The line of a fault that only the start-up's whole-file check raises: no question at
    // all, or a question whose answers all lack text, which the run would show and stick at.
    int checkOnlyLine = 0;
};

// The program's own sequence: Initialize's info and getLevel, then voprosToScr for each Ok
// until the test ends.
Read readAsTheRun(testfile::LineSource& lines) {
    Read read;
    try {
        std::array<QString, testfile::maxLevels> levelText;
        std::array<std::int16_t, testfile::maxLevels> levelMin{};
        testfile::title(lines);
        testfile::description(lines);
        testfile::levels(lines, levelText, levelMin);
        if (testfile::testEnds(lines)) {
            read.checkOnlyLine = lines.lineNumber();
            return read;
        }
        std::int16_t questionNo = 0;
        do {
            questionNo = testfile::nextQuestionNo(questionNo, lines);
            const testfile::QuestionBlock block = testfile::questionBlock(lines);
            if (std::all_of(block.answers.begin(), block.answers.end(),
                            [](const testfile::Answer& a) { return a.text.isEmpty(); })) {
                read.checkOnlyLine = block.firstLine;
                return read;
            }
            if (block.answers.empty() || block.answers.size() > testfile::maxAnswers)
                read.fault = QStringLiteral("question %1 has %2 answers")
                                 .arg(questionNo)
                                 .arg(block.answers.size());
            for (const testfile::Answer& answer : block.answers)
                if (answer.points < 0 || answer.points > 9)
                    read.fault =
                        QStringLiteral("question %1 has points outside 0..9").arg(questionNo);
            if (!read.fault.isEmpty())
                return read;
            read.questions = questionNo;
        } while (!testfile::testEnds(lines));
    } catch (const platform::Failure& failure) {
        read.failure = failure;
    }
    return read;
}

QString describe(const platform::Failure& failure) {
    return QStringLiteral("line %1: %2").arg(failure.line()).arg(failure.reason());
}

} // namespace

QString testFile(QByteArrayView bytes) {
    const QString path = scratchFile(QStringLiteral("test.txt"));
    writeFile(path, bytes);

    // Start-up: the program's open file is checked whole, then read on from its first line.
    QString curLine;
    testfile::LineSource lines(curLine);
    lines.open(path);
    std::optional<platform::Failure> checkFailure;
    int checkQuestions = 0;
    try {
        checkQuestions = testfile::checkWholeFile(lines).questions;
    } catch (const platform::Failure& failure) {
        checkFailure = failure;
    }

    if (checkFailure) {
        // A regular file that opened is at fault as a whole only when it has no line at all;
        // else the report names one of its lines, never one past its end.
        const int line = checkFailure->line();
        const int fileLines = lineCount(bytes);
        if (fileLines == 0 ? line != 0 : line < 1 || line > fileLines)
            return QStringLiteral("the check failed outside the file's lines: ") +
                   describe(*checkFailure);
        if (checkFailure->reason().isEmpty() || checkFailure->path() != path)
            return QStringLiteral("the report does not say what failed where");
        // Lines quoted in it are cut short, so that an error box can show it.
        if (checkFailure->reason().size() > maxReason)
            return QStringLiteral("a report of %1 characters").arg(checkFailure->reason().size());
        // Read fresh as the run would, it fails at the same place for the same reason.
        testfile::LineSource fresh(curLine);
        fresh.open(path);
        const Read read = readAsTheRun(fresh);
        if (!read.fault.isEmpty())
            return read.fault;
        if (read.checkOnlyLine != 0 && !read.failure)
            return read.checkOnlyLine == line
                       ? QString()
                       : QStringLiteral("the check failed at ") + describe(*checkFailure) +
                             QStringLiteral(", the run stops at line %1").arg(read.checkOnlyLine);
        if (!read.failure || read.failure->line() != line ||
            read.failure->reason() != checkFailure->reason())
            return QStringLiteral("the check and the run disagree: check at ") +
                   describe(*checkFailure) + QStringLiteral(", run at ") +
                   (read.failure ? describe(*read.failure) : QStringLiteral("none"));
        return {};
    }

    if (lines.lineNumber() != 0)
        return QStringLiteral("the check did not go back to the first line");
    if (checkQuestions < 1)
        return QStringLiteral("a sound test without a question");
    const Read read = readAsTheRun(lines);
    if (!read.fault.isEmpty())
        return read.fault;
    if (read.failure)
        return QStringLiteral("the check passed, yet the run fails at ") + describe(*read.failure);
    if (read.questions != checkQuestions)
        return QStringLiteral("the check counted %1 questions, the run read %2")
            .arg(checkQuestions)
            .arg(read.questions);
    return {};
}

} // namespace fuzzinput
