// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fatalreport.h"
#include "platform/windowhints.h"
#include "window/form1.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) {
    platform::prepareDesktop();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mctest"));
    // The Wayland app_id, by which the compositor finds the menu entry's name and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.mctest.mctest"));
    QApplication::setQuitOnLastWindowClosed(false);

    Form1 form;
    if (!platform::dispatch([&form] { form.Initialize(); }))
        return EXIT_FAILURE;
    form.show();
    return QApplication::exec();
}
