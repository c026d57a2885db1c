// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File access as the program needs it: names matched regardless of letter case and of
// trailing spaces and dots (test sets copied from Windows) and only regular files opened, so
// a FIFO or a device never blocks us. Paths are written with "/" on every platform.

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace platform {

// Names as the file system holds them, bytes, read as UTF-8 as Qt reads them, except that a
// byte outside valid UTF-8 is kept as the code U+DC80 + its value (a lone surrogate, which
// no decoded text holds) rather than lost to U+FFFD: a folder or a file named in another
// encoding is reached by the very bytes it has. Only these functions give such names to the
// operating system, never Qt's own file classes.
QString fromDisk(const QByteArray& name);
QByteArray toDisk(const QString& name);
// The byte name keeps that way at i, if it keeps one there.
std::optional<unsigned char> keptByte(const QString& name, qsizetype i);
// Whether name keeps a byte that way anywhere: it is not UTF-8 on disk.
bool keepsBytes(const QString& name);
// A name as a person reads it: each byte kept that way shows as "\xFF".
QString readableName(const QString& name);

// path as the platform's own programs write it: with backslashes on Windows.
QString shownPath(const QString& path);

QString currentFolder();
bool enterFolder(const QString& folder);
enum class Links { Followed, Own };
// Whether path names something; with Links::Own, a link that leads nowhere too.
bool exists(const QString& path, Links links = Links::Followed);
bool isFolder(const QString& path);
// path from the working folder, without "." and ".." components.
QString absolutePath(const QString& path);

// dir joined with components, each matched exactly or else regardless of letter case. Where
// that names nothing, the components are looked up again as Windows reads them, without
// their trailing spaces and dots; where that names nothing either, the exact join. Empty
// components are skipped.
//
// On POSIX, where a component names nothing by those rules either, a name on disk that is
// not UTF-8 is read in DOS code page 866 and in Windows-1251 and matched regardless of letter
// case: a zip made on Windows keeps its names in one of those, and unzip leaves the bytes as
// they are. On Windows names are UTF-16 and the unzipper has already decoded an archive's
// names, so there the code pages play no part.
QString lookUpPath(const QString& dir, const QStringList& components);

enum class CodePage { Cp866, Windows1251 };
struct CodePageName {
    CodePage codePage;
    // Which of path's components, counted from its end: 0 for the file itself.
    qsizetype fromEnd;
};
// The first of path's last components found by lookUpPath for components by its bytes in a
// code page, and which code page: the checker asks the author to rename it. Nothing where each
// name was found as UTF-8, and always nothing on Windows.
std::optional<CodePageName> codePageName(const QString& path, const QStringList& components);
// The code page as a person knows it: "CP866", "Windows-1251".
QString codePageTitle(CodePage codePage);
// name's bytes as the code page reads them.
QString fromCodePage(CodePage codePage, const QString& name);

// A name's component as Windows reads it, without its trailing spaces and dots: "кот.jpg. "
// names "кот.jpg". "." and ".." stay.
QString windowsComponent(const QString& component);

enum class OpenError { None, Missing, Directory, NotRegular, NoPermission, Other };

// Opens path read-only into file if it names a regular file (links followed).
OpenError openRegularFile(const QString& path, QFile& file);

} // namespace platform
