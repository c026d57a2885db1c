// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A Form1 started offscreen in a temporary folder on a given test.txt, with every fatal report
// captured, and driven as a student would: clicks land on the window at a control's place.

#include "forms/fatalreport.h"
#include "testsupport.h"
#include "window/form1.h"

#include <QString>

#include <memory>

namespace testsupport {

class RunningTest {
public:
    // Writes test.txt from text, creates the window and runs its start-up. The window is
    // shown only when the start-up succeeds, as the program does.
    explicit RunningTest(const QString& text, Encoding encoding = Encoding::Cp1251);
    // For a folder prepared by the caller first.
    explicit RunningTest(std::function<void(const TestFolder&)> prepare);

    Form1& form() { return *m_form; }
    const TestFolder& folder() const { return m_folder; }
    bool started() const { return m_started; }
    const QStringList& reports() const { return m_reports.reports(); }

    // A mouse click at the middle of the control, through the window as real input is.
    void click(const forms::Control& control);
    void clickOk() { click(m_form->Command1); }
    void choose(int k) { click(m_form->Option(k)); }
    // A key press on the window, wherever the focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Waits out the desktop's double-click interval, so that the next press of the button
    // pressed last is a press of its own rather than the end of a double click.
    void pause();

private:
    void start();

    TestFolder m_folder;
    forms::ReportCapture m_reports;
    std::unique_ptr<Form1> m_form;
    bool m_started = false;
};

} // namespace testsupport
