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

namespace {

// A path as one word for a POSIX shell; the bytes of a name outside UTF-8 as bash and zsh
// take them, $'\xF2\xE5'.
QString shellQuoted(const QString& text) {
    QString quoted = QStringLiteral("'");
    bool inBytes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = keptByte(text, i);
        if (byte != std::nullopt && !inBytes)
            quoted += QStringLiteral("'$'");
        else if (byte == std::nullopt && inBytes)
            quoted += QStringLiteral("''");
        inBytes = byte != std::nullopt;
        if (byte)
            quoted += QStringLiteral("\\x%1").arg(int(*byte), 2, 16, QLatin1Char('0'));
        else if (text[i] == QLatin1Char('\''))
            quoted += QStringLiteral("'\\''");
        else
            quoted += text[i];
    }
    return quoted + QLatin1Char('\'');
}

} // namespace

QString recodeToUtf8Command(const QString& path, const QString& converted, const char* iconvName,
                            int) {
    return QStringLiteral("iconv -f %1 -t UTF-8 -o %2 %3 && mv %2 %3")
        .arg(QLatin1String(iconvName), shellQuoted(converted), shellQuoted(path));
}

} // namespace platform
