// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console.h"

namespace platform {

QString powershellRecodeCommand(const QString& windowsPath, int codePage) {
    // PowerShell takes each of ' ‘ ’ ‚ ‛ as a single quote, and a doubled one as the character.
    QString quoted;
    for (const QChar c : windowsPath) {
        quoted += c;
        if (c == QLatin1Char('\'') || (c >= QChar(0x2018) && c <= QChar(0x201B)))
            quoted += c;
    }
    return QStringLiteral("powershell -NoProfile -Command \"[IO.File]::WriteAllText('%1', "
                          "[IO.File]::ReadAllText('%1', [Text.Encoding]::GetEncoding(%2)), "
                          "(New-Object Text.UTF8Encoding))\"")
        .arg(quoted, QString::number(codePage));
}

} // namespace platform
