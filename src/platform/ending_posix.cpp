// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ending.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

void endWithin(int status, std::chrono::milliseconds limit) {
    // A normal end takes this thread with it; it acts only if the end hangs.
    std::thread([status, limit] {
        std::this_thread::sleep_for(limit);
        std::fflush(nullptr);
        std::_Exit(status);
    }).detach();
}

} // namespace platform
