// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What assistive technology is told about the program's windows beyond what Qt's widgets
// tell it by themselves.

namespace forms {

// From now on every plain top-level widget is told to be a frame named by its caption, as
// a desktop's application windows are, rather than a nameless filler: a screen reader then
// reads its title and follows its activation. Call before the first window is made.
void exposeWindowsAsFrames();

} // namespace forms
