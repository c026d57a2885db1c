// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test's text as the teacher's terminal and the proof sheet show it: every control
// character but the tab as a visible sign, so that the test's bytes never drive the terminal
// (an ESC in a title would change its colours or its window title). C0 controls and DEL are
// written as `cat -v` writes them ("^[" for ESC, "^?" for DEL), which every font can draw, and
// C1 controls by their code ("<U+009B>"). A byte of a file name outside UTF-8 shows as "\xFF".

#include <QString>

namespace check {

// A C0 control but the tab, DEL, or a C1 control: what shows as nothing on a screen.
bool isControl(QChar c);

enum class LineBreaks { Shown, Kept };

// With LineBreaks::Kept, CR and LF stay, for a text of several lines.
QString visibleControls(const QString& text, LineBreaks lineBreaks = LineBreaks::Shown);

} // namespace check
