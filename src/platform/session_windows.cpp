// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows session has its display and starts no bus: there is nothing to prepare, and Qt's
// messages go out as they come.
#include "platform/session.h"

namespace platform {

void prepareSession(const char*) {}

void sessionStarted() {}

const char* hiddenWindowsPlatform() { return "windows:fontengine=freetype"; }

} // namespace platform
