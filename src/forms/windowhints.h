// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the desktop is told about the program's one fixed-size window, beyond Qt's defaults:
// on X11 it is never maximized, made full screen or resized, whoever offers it; on Wayland a
// compositor's size is taken by a frame around it (windowframe), whose title bar is the
// program's own where the compositor draws none.

class QWidget;

namespace forms {

// Settings Qt reads as the application object starts: call before it.
void prepareDesktop();

// Offers an X11 window manager only moving and closing window (its Motif hints), and takes
// back at once a maximized or full-screen state that it puts on it all the same: the window
// stays at its fixed size.
void keepFixedSize(QWidget* window);

// True when Qt draws on a Wayland compositor, where the window is framed (windowframe).
// Call after the application object is made.
bool onWayland();

// True on a Wayland compositor that leaves the title bar to its clients (GNOME, weston);
// false on X11, where the window manager draws it, and on compositors that decorate
// windows themselves (KDE's). Call after the application object is made.
bool needsOwnTitleBar();

} // namespace forms
