// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ending.h"

#include <cstdio>
#include <thread>
#include <windows.h>

namespace platform {

void endWithin(int status, std::chrono::milliseconds limit) {
    // A normal end takes this thread with it; it acts only if the end hangs. ExitProcess
    // would run every library's detach code under the loader's lock, where a hung teardown
    // may wait already; TerminateProcess ends the process as it stands.
    std::thread([status, limit] {
        std::this_thread::sleep_for(limit);
        std::fflush(nullptr);
        ::TerminateProcess(::GetCurrentProcess(), UINT(status));
    }).detach();
}

} // namespace platform
