// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows window as a fixed single border gives it: a title bar with the system menu and a
// close box, no minimize or maximize box, and a frame that does not resize. Without the
// boxes Windows itself offers no maximizing, from the menu or the title; another program's
// ShowWindow still may, and that is taken back.
#include "forms/windowhints.h"
#include "forms/windowhints_common.h"

#include <QWidget>

namespace forms {

void prepareDesktop() {}

void keepFixedSize(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    takeBackMaximizing(window);
}

bool onWayland() { return false; }

bool needsOwnTitleBar() { return false; }

} // namespace forms
