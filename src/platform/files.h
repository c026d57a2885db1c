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
QString lookUpPath(const QString& dir, const QStringList& components);

// A name's component as Windows reads it, without its trailing spaces and dots: "кот.jpg. "
// names "кот.jpg". "." and ".." stay.
QString windowsComponent(const QString& component);

enum class OpenError { None, Missing, Directory, NotRegular, NoPermission, Other };

// Opens path read-only into file if it names a regular file (links followed).
OpenError openRegularFile(const QString& path, QFile& file);

} // namespace platform
