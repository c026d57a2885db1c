// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the desktop is told about the program's one fixed-size window, beyond Qt's defaults:
// it is never maximized, made full screen or resized, whoever offers it, and on Wayland its
// title bar is the program's own where the compositor draws none.

class QWidget;

namespace forms {

// Settings Qt reads as the application object starts: call before it.
void prepareDesktop();

// Takes back at once a maximized or full-screen state that a window manager or compositor
// puts on window, which stays at its fixed size.
void keepFixedSize(QWidget* window);

// True on a Wayland compositor that leaves the title bar to its clients (GNOME, weston);
// false on X11, where the window manager draws it, and on compositors that decorate
// windows themselves (KDE's). Call after the application object is made.
bool needsOwnTitleBar();

} // namespace forms
