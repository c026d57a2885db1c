// SPDX-License-Identifier: GPL-3.0-or-later
// The process ends with its status once the test is over, even where the toolkit's teardown
// hangs.

#include "platform/ending.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

[[noreturn]] void hang() {
    for (;;)
        std::this_thread::sleep_for(1h);
}

} // namespace

TEST(Ending, AHangingTeardownStillEndsWithTheStatusAndWhatWasWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int status : {0, 1}) {
        EXPECT_EXIT(
            {
                // Held in the buffer until the end flushes it.
                static char buffer[4096];
                std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
                std::fputs("ошибка в строке 7", stderr);
                platform::endWithin(status, 50ms);
                hang();
            },
            testing::ExitedWithCode(status), "ошибка в строке 7")
            << status;
    }
}

// The program gives its teardown no limit of its own: five seconds, neither so short that a
// teardown that would end is cut off, nor so long that a window gone leaves its process for
// minutes. The child's own watchdog ends it with 99 after a minute; it counts the seconds it
// waited in a buffer that only the end flushes.
TEST(Ending, TheLimitTheProgramReliesOnIsFiveSeconds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(1min);
                std::_Exit(99);
            }).detach();
            static char buffer[4096];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            platform::endWithin(7);
            for (int waited = 1;; ++waited) {
                std::this_thread::sleep_for(1s);
                std::fprintf(stderr, "waited %d s\n", waited);
            }
        },
        testing::ExitedWithCode(7), "waited 4 s");
}

TEST(Ending, AnEndThatDoesNotHangKeepsItsOwnStatusAndTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Were the end to wait for the limit, the test would wait the hour.
    EXPECT_EXIT(
        {
            platform::endWithin(1, 1h);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}
