// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure.h"

#include "platform/files.h"

namespace platform {

Failure::Failure(QString what, QString path) : Failure(std::move(what), std::move(path), 0) {}

Failure::Failure(QString what, QString path, int line)
    : m_what(std::move(what)), m_path(std::move(path)), m_line(line), m_utf8(message().toUtf8()) {}

QString Failure::message() const {
    if (m_line > 0)
        // One arg() call for all, so that a "%1" inside a path or a line stays as written.
        return QStringLiteral("Ошибка в файле теста %1, строка %2: %3")
            .arg(readableName(shownPath(m_path)), QString::number(m_line), m_what);
    if (!m_path.isEmpty())
        return QStringLiteral("%1: %2").arg(m_what, readableName(shownPath(m_path)));
    return m_what;
}

} // namespace platform
