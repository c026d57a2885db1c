// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace platform {

// Once the test is over, the process ends with status within the time given, however the
// toolkit's teardown goes: Qt 6.4 can deadlock while it closes its Wayland connection (its
// event thread left waiting on a read the main thread prepared), and a window gone but a
// process left behind is no end. Call it when the event loop has returned.
void endWithin(int status, std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace platform
