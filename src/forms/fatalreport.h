// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one place where a fatal failure is reported: a modal error box and the same text on
// stderr, after which the program ends with status 1. Event handlers run through dispatch(),
// so a failure raised anywhere inside one is reported once, at the handler's edge.

#include <QString>
#include <QStringList>

#include <functional>

namespace forms {

// Runs handler; a failure it raises is reported. False when one was.
bool dispatch(const std::function<void()>& handler);

// Reports message and asks the event loop to end with status 1.
void reportFatal(const QString& message);

// True once a failure has been reported.
bool fatalReported();

// While one exists, reports are collected here instead of shown, and nothing ends the
// program: for tests, which run with no display and no one to close a box.
class ReportCapture {
public:
    ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;
    ~ReportCapture();

    const QStringList& reports() const { return m_reports; }

private:
    friend void reportFatal(const QString&);
    QStringList m_reports;
};

} // namespace forms
