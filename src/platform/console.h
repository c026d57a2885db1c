// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own words on its standard streams, its command line, as each platform
// passes them (a Windows console shows wide characters, whatever its code page), and the
// commands it gives for the platform's shell.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace platform {

// text on stream (stdout or stderr), flushed: in the locale's encoding on POSIX; on Windows
// through the console's wide-character call where the stream is a console, else in UTF-8.
void writeText(std::FILE* stream, const QString& text);

// The arguments after the program's name, once the application object has taken its own out
// of argv: by their own bytes on POSIX (a name outside UTF-8 kept), from the wide command
// line on Windows.
QStringList programArguments(int argc, char* argv[]);

// The one command a teacher pastes into the platform's shell to recode the file at path from
// a Cyrillic code page to UTF-8 in place: on POSIX iconv into converted (iconvName the code
// page as iconv names it), then mv back over path; on Windows, which has neither, Windows
// PowerShell by powershellRecodeCommand.
QString recodeToUtf8Command(const QString& path, const QString& converted, const char* iconvName,
                            int windowsCodePage);

// powershell.exe reading windowsPath (with backslashes) in the Windows code page codePage and
// writing it back as UTF-8 without a byte order mark, as Windows PowerShell 5.1 runs it. Its
// own text holds no "$", so that it runs alike pasted into cmd and into PowerShell, which would
// expand a variable inside the double quotes.
QString powershellRecodeCommand(const QString& windowsPath, int codePage);

} // namespace platform
