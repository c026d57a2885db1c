// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// mctest-check's work, apart from its command line: a test folder read with the program's own
// grammar and laid out question by question in the program's own window, offscreen, and
// what a teacher should know about it, as lines of text. Needs a QApplication.

#include "testfile/grammar.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <vector>

namespace check {

struct Report {
    // 0 for a file the program accepts, 1 for one it refuses.
    int status = 0;
    // The summary and the warnings, one item a line.
    QStringList out;
    // The program's own report on a faulty file.
    QStringList err;
};

// Checks the test.txt of folder as the program started in that folder would read it.
Report checkFolder(const QString& folder);

// The totals a student can end with, from the points of the answers each question shows.
// Totals above 32767 are left out: the program stops there.
struct Totals {
    int lowest = 0;
    int highest = 0;
    std::bitset<32768> possible;
};
Totals possibleTotals(const std::vector<std::vector<std::int16_t>>& shownPoints);

// The level the result gives for total: the first of 1..3 whose minimum it reaches, else 4.
int verdictLevel(int total, const std::array<std::int16_t, testfile::maxLevels>& minimum);

// The warnings about the level table for these totals.
QStringList levelWarnings(const testfile::Summary& header, const Totals& totals);

} // namespace check
