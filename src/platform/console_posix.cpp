// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console.h"
#include "platform/files.h"

namespace platform {

void writeText(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList programArguments(int argc, char* argv[]) {
    // Qt's own list has lost the bytes of a name outside UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(fromDisk(argv[i]));
    return arguments;
}

} // namespace platform
