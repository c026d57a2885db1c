// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File access as the program needs it: names matched regardless of letter case (test sets
// copied from Windows) and only regular files opened, so a FIFO or a device never blocks us.

#include <QString>

class QFile;

namespace platform {

// dir joined with the components of relative, each matched exactly or else regardless of
// letter case; the exact join where nothing matches. Empty components are skipped.
QString lookUpPath(const QString& dir, const QStringList& components);

enum class OpenError { None, Missing, Directory, NotRegular, NoPermission, Other };

// Opens path read-only into file if it names a regular file (links followed).
OpenError openRegularFile(const QString& path, QFile& file);

} // namespace platform
