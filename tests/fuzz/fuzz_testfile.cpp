// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as test.txt, through the start-up check and the run's
// reading, with no window.
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString fault =
        fuzzinput::testFile(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fault: %s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
