// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure.h"

#include "platform/files.h"

namespace platform {

Failure::Failure(QString what, QString path) : Failure(std::move(what), std::move(path), 0) {}

// message() reads m_what, m_path, m_line and m_note, so m_utf8 must stay the last member declared
// in the class: members are initialised in declaration order.
Failure::Failure(QString what, QString path, int line)
    : m_what(std::move(what)), m_path(std::move(path)), m_line(line), m_utf8(message().toUtf8()) {}

void Failure::setNote(int line, QString text) {
    m_note = {line, std::move(text)};
    // what() hands out a pointer into m_utf8 and cannot build text itself, so the note is added
    // here; a pointer taken from what() earlier must not be used afterwards.
    m_utf8 = message().toUtf8();
}

QString Failure::message() const {
    // One arg() call each, so that a "%1" inside a path or a line stays as written.
    QString text =
        m_line > 0 ? QStringLiteral("Ошибка в файле теста %1, строка %2: %3")
                         .arg(readableName(shownPath(m_path)), QString::number(m_line), m_what)
        : m_path.isEmpty() ? m_what
                           : QStringLiteral("%1: %2").arg(m_what, readableName(shownPath(m_path)));
    // A note without text adds nothing, even when its line is set.
    if (hasNote())
        text +=
            m_note.line > 0
                ? QStringLiteral("\nСтрока %1: %2").arg(QString::number(m_note.line), m_note.text)
                : QStringLiteral("\n") + m_note.text;
    return text;
}

} // namespace platform
