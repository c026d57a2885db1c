// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/savefile.h"

namespace platform {

SaveFile::SaveFile(const QString& path) : m_path(path) {}

// Without a successful commit() the temporary file is removed and the target stays as it was.
SaveFile::~SaveFile() { cancelWriting(); }

bool SaveFile::refuse(const QString& reason) {
    // A second open leaves the file open, and its commit to come.
    if (!isOpen())
        m_failure = reason;
    setErrorString(reason);
    return false;
}

std::optional<QString> SaveFile::fail(const QString& reason) {
    cancelWriting();
    refuse(reason);
    return reason;
}

QString SaveFile::notOpen() const {
    return m_failure.isEmpty() ? QStringLiteral("файл не открыт") : m_failure;
}

} // namespace platform
