// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File access as the program needs it: names matched regardless of letter case and of
// trailing spaces and dots (test sets copied from Windows) and only regular files opened, so
// a FIFO or a device never blocks us.

#include <QString>

class QFile;

namespace platform {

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
