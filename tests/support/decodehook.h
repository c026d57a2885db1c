// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture format of the tests' own, "hook", whose header read and pixel decode call back
// into the test, so that a test can look at the window at those very moments.

#include <QByteArray>

#include <functional>

namespace testsupport {

// The bytes of a .hook picture of width x height.
QByteArray hookPicture(int width, int height);

// While it lives, every header read and every decode of a .hook picture calls its handler.
class DecodeHook {
public:
    enum class Stage { Header, Pixels };
    explicit DecodeHook(std::function<void(Stage)> handler);
    DecodeHook(const DecodeHook&) = delete;
    DecodeHook& operator=(const DecodeHook&) = delete;
    ~DecodeHook();
};

} // namespace testsupport
