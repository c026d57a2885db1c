// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// mctest-check's work, apart from its command line: a test folder read with the program's own
// grammar and laid out screen by screen in the program's own window, offscreen, and what a
// teacher should know about it: messages in the form editors read ("FILE:LINE: ...") and a
// summary. A ScreenObserver sees each screen as it is laid out, for the proof sheet.
// Needs a QApplication.

#include "testfile/grammar.h"

#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

class Form1;

namespace check {

// Where the proof sheet shows a message: beside the intro screen, beside question n (n > 0),
// or with the level table.
inline constexpr int introScreen = 0;
inline constexpr int levelTable = -1;

struct Message {
    // A note says, at the line that most likely holds it, what caused the error before it.
    enum class Kind { Error, Warning, Note };
    Kind kind = Kind::Warning;
    // The test file, and the line counting from 1; 0 for the file as a whole.
    QString path;
    int line = 0;
    QString text;
    int screen = introScreen;
};

// "FILE:LINE: предупреждение: text", as compilers write, so that editors can jump to it.
QString messageLine(const Message& message);

// The totals a student can end with, from the points of the answers each question shows.
// Totals above 32767 are left out: the program stops there.
struct Totals {
    int lowest = 0;
    int highest = 0;
    std::bitset<32768> possible;
    // The index of the question at which the highest and the lowest running totals first pass
    // 32767, if they do.
    std::optional<std::size_t> highestPassesAt;
    std::optional<std::size_t> lowestPassesAt;
};
Totals possibleTotals(const std::vector<std::vector<std::int16_t>>& shownPoints);

// The possible totals by the level the result gives them (testfile::verdictLevel), indexed by
// level, 1 to 4.
using TotalsByLevel = std::array<std::vector<int>, testfile::maxLevels + 1>;
TotalsByLevel totalsByLevel(const Totals& totals,
                            const std::array<std::int16_t, testfile::maxLevels>& minimum);

// "1 балл", "3 балла", "5 баллов".
QString pointsText(int points);

// Ascending values as runs, "0–4, 7, 9–12", cut short with "…" after at most runs runs.
QString rangesText(const std::vector<int>& values, int runs);

// The lines of the level table: each entry's text line (its minimum is on the next line),
// and the "." line that ends the table.
struct LevelLines {
    std::array<int, testfile::maxLevels> text{};
    int end = 0;
    // The "." that ends the description.
    int descriptionEnd = 0;
};

// The warnings about the level table for these totals. questionLines are the first lines of
// the questions, for the question a total passes 32767 at.
QList<Message> levelWarnings(const testfile::Summary& header, const Totals& totals,
                             const LevelLines& lines, const std::vector<int>& questionLines,
                             const QString& path);

struct KeyAnswer {
    std::int16_t points = 0;
    // An answer without text gets no button, so it cannot be chosen.
    bool shown = false;
    // The start of its text.
    QString text;
    // Its text's first line (its points line when it has none), and its points line.
    int firstLine = 0;
    int pointsLine = 0;
};

// A question as the answer key shows it.
struct Question {
    int number = 0;
    int firstLine = 0;
    // The "." or picture line after its text.
    int textEndLine = 0;
    std::optional<QString> picture;
    int pictureLine = 0;
    std::vector<KeyAnswer> answers;
};

// What the check knows of the whole test before it lays out the screens.
struct Overview {
    QString path;
    testfile::Summary header;
    Totals totals;
    LevelLines levelLines;
    // The totals whose result is each level, 1 to 4 (index 0 unused).
    TotalsByLevel totalsByLevel;
    // The messages about the level table and the totals.
    QList<Message> tableMessages;
};

// Sees each screen as the check lays it out in the window, in file order.
class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    virtual void begin(const Overview& overview) = 0;
    // question is null for the intro screen.
    virtual void screen(Form1& form, const Question* question, const QList<Message>& messages) = 0;
    virtual void end(const Overview& overview) = 0;
};

struct Report {
    // 0 for a file the program accepts, 1 for one it refuses.
    int status = 0;
    // The warnings in line order, then the summary, one item a line.
    QStringList out;
    // The fault in a file the program refuses, and the note on its likely cause.
    QStringList err;
    QList<Message> messages;
};

// Checks the test.txt of folder as the program started in that folder would read it.
Report checkFolder(const QString& folder, ScreenObserver* observer = nullptr);

} // namespace check
