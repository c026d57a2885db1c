// SPDX-License-Identifier: GPL-3.0-or-later
#include "runningtest.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// Starts a Form1 on a folder filled beforehand and sends it mouse and key events. Both
// constructors fill the folder before start() creates the form, because the start-up needs
// test.txt in place. Clicks and keys go to the native window, so they belong after a start that
// succeeded, the one case in which start() shows it.
RunningTest::RunningTest(const QString& text, Encoding encoding) {
    m_folder.writeTest(text, encoding);
    start();
}

RunningTest::RunningTest(std::function<void(const TestFolder&)> prepare) {
    prepare(m_folder);
    start();
}

void RunningTest::start() {
    m_form = std::make_unique<Form1>();
    m_started = forms::dispatch([this] { m_form->Initialize(); });
    if (m_started) {
        m_form->show();
        QWidget* window = m_form->form.widget();
        (void)QTest::qWaitForWindowExposed(window);
    }
}

void RunningTest::click(const forms::Control& control) {
    QWidget* widget = control.widget();
    QWidget* window = m_form->form.widget();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
}

void RunningTest::pause() {
    // The 50 ms on top keep the next press clear of the limit: an interval of 400 ms means a wait
    // of 450.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
}

void RunningTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(m_form->form.widget()->windowHandle(), key, modifiers);
}

} // namespace testsupport
