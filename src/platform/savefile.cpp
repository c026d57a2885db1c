// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/savefile.h"

namespace platform {

SaveFile::SaveFile(const QString& path) : m_path(path) {}

SaveFile::~SaveFile() { cancelWriting(); }

std::optional<QString> SaveFile::fail(const QString& reason) {
    cancelWriting();
    setErrorString(reason);
    return reason;
}

} // namespace platform
