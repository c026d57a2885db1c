// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test file's grammar, in one place: the header (title, description, level table), the
// question blocks and the end of the test. Form1's procedures read the file through these
// functions, and so does the whole-file check at start-up, so that both always agree.
// Each function reads from the line source's current position, leaves the last line it read
// in curLine, and raises a Failure at the line where the file breaks the grammar.
// Pictures are only named here; loading them is not the grammar's business.

#include "testfile/linesource.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace testfile {

inline constexpr int maxLevels = 4;
inline constexpr int maxAnswers = 4;
// The longest text a title, description, question, answer or level may have, in characters:
// a hundred times what the window can show at once, and short enough to be laid out in a
// fraction of a second. A longer text is a fault at the line that passes the bound, so that
// no student starts a test whose screen cannot be drawn.
inline constexpr qsizetype maxTextLength = 100'000;

// A line of nothing but spaces and tabs, or none at all: where the grammar takes it as text,
// it adds only spaces.
bool isBlank(const QString& line);

// The title: the first line, taken whole.
QString title(LineSource& lines);
// The description lines up to the first line that begins with ".", each followed by CR LF.
QString description(LineSource& lines);

// Up to four entries of text and minimum, filled from index 0; entries the file does not
// list are left as they are. Returns how many the file lists.
int levels(LineSource& lines, std::array<QString, maxLevels>& text,
           std::array<std::int16_t, maxLevels>& minimum);

struct Answer {
    QString text;
    std::int16_t points = 0;
    // Its text's first line (its points line when it has no text), and its points line.
    int firstLine = 0;
    int pointsLine = 0;
};

struct QuestionBlock {
    QString text;
    // The block's first line, and the "." or picture line that ends its text.
    int firstLine = 0;
    int textEndLine = 0;
    // The picture line's name, as written, and that line's number.
    std::optional<QString> picture;
    int pictureLine = 0;
    std::vector<Answer> answers;
};

// One question block: its text, its picture line if any, and its one to four answers.
QuestionBlock questionBlock(LineSource& lines);

// The number of the question after number, which may not pass 32767.
std::int16_t nextQuestionNo(std::int16_t number, LineSource& lines);

// After an answered question: the test ends when the file does, or when nothing but blank
// lines is left in it (an editor's trailing empty line must not spoil a finished test).
bool testEnds(LineSource& lines);

struct Summary {
    int questions = 0;
    QString title;
    // The level table as the run reads it: entries past levelCount stay empty, minimum 0.
    int levelCount = 0;
    std::array<QString, maxLevels> levelText;
    std::array<std::int16_t, maxLevels> levelMin{};
};

// The level the result gives for total: the first of levels 1 to 3 whose minimum it
// reaches, else level 4, whatever level 4's own minimum.
int verdictLevel(int total, const std::array<std::int16_t, maxLevels>& minimum);

// Called for each question block as the check reads it: the question's number, the line the
// block starts at, and the block.
using QuestionVisitor = std::function<void(int number, int firstLine, const QuestionBlock&)>;

// Reads the whole test file from its first line to its end, as the test run will, and
// raises the first Failure the run would meet; then goes back to the first line. A question
// whose answers all lack text is a Failure too: no student could get past it.
Summary checkWholeFile(LineSource& lines, const QuestionVisitor& visit = {});
// The same for the file at path.
Summary checkWholeFile(const QString& path, const QuestionVisitor& visit = {});

} // namespace testfile
