// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed window takes back a maximized or full-screen state that the desktop puts on it.

#include "window/form1.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WindowHints, MaximizedOrFullScreenIsTakenBack) {
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        Form1 form;
        QWidget* window = form.form.widget();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setWindowState(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen),
                  Qt::WindowNoState)
            << int(state);
        EXPECT_EQ(window->size(), QSize(422, 395)) << int(state);
        EXPECT_TRUE(window->isVisible()) << int(state);
    }
}
