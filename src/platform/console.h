// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own words on its standard streams, and its command line, as each platform
// passes them: a Windows console shows wide characters, whatever its code page.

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

} // namespace platform
