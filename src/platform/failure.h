// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fatal failure: what failed, and where in which file, when a file is at fault.
// Raised where the fault is found; reported once, at the edge of the event handler.

#include <QString>

#include <exception>

namespace platform {

class Failure : public std::exception {
public:
    // A failure that concerns a whole file (missing, unreadable) or none.
    explicit Failure(QString what, QString path = {});
    // A failure at a line of a file; line counts from 1.
    Failure(QString what, QString path, int line);

    const QString& reason() const { return m_what; }
    const QString& path() const { return m_path; }
    int line() const { return m_line; }

    // Where a reading stopped is often below the mistake: the note says what most likely
    // caused the failure, at the line that probably holds it (0 for none in particular).
    struct Note {
        int line = 0;
        QString text;
    };
    void setNote(int line, QString text);
    const Note& note() const { return m_note; }
    bool hasNote() const { return !m_note.text.isEmpty(); }

    // The text the user reads, e.g. "test.txt, строка 12: ...", and the note on a line of
    // its own.
    QString message() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_what;
    QString m_path;
    int m_line = 0;
    Note m_note;
    QByteArray m_utf8;
};

} // namespace platform
