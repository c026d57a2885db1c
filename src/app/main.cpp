// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fatalreport.h"
#include "window/form1.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mctest"));
    QApplication::setQuitOnLastWindowClosed(false);

    Form1 form;
    if (!platform::dispatch([&form] { form.Initialize(); }))
        return EXIT_FAILURE;
    form.show();
    return QApplication::exec();
}
