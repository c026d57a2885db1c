// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window hints of every platform share.

class QWidget;

namespace forms {

// Takes back at once a maximized or full-screen state that a window manager, or another
// program, puts on window: it stays at its fixed size. shown runs as the window is shown,
// once its native window exists and before it is mapped.
void takeBackMaximizing(QWidget* window, void (*shown)(QWidget*) = nullptr);

} // namespace forms
