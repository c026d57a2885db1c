// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application object's start in whatever session the program finds. Where the session
// has no bus, libdbus would start one through dbus-launch that outlives the program; where it
// has no runtime folder, Qt would create one under /tmp. The program does without both:
// accessibility then stays off, as it would with no bus. With no display at all the start
// ends in one line on stderr and status 1, not in Qt's abort.

namespace platform {

// Call right before the application object is made; program names the one line.
void prepareSession(const char* program);

// Call right after it is made: the messages Qt gave meanwhile go out.
void sessionStarted();

// The Qt platform for a program that lays out windows it never shows (the checker): the
// offscreen one on POSIX, which needs no display; on Windows, where every session has its
// desktop, Windows' own with the FreeType engine, which measures text as on Linux and gives
// the PDFs it writes their fonts.
const char* hiddenWindowsPlatform();

} // namespace platform
