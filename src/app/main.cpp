// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/fatalreport.h"
#include "forms/windowhints.h"
#include "platform/console.h"
#include "platform/ending.h"
#include "platform/session.h"
#include "window/form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* help =
    "Использование: mctest\n"
    "Проводит тест из файла test.txt в текущей папке: запустите программу в папке теста.\n"
    "Других параметров нет; программа ничего не записывает.\n"
    "  -h, --help  эта справка\n"
    "  --version   версия программы\n"
    MCTEST_GUIDE "\n"
    "Проверить тест до урока: mctest-check ПАПКА.\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application object, which would need a display; any other argument
    // is ignored, as it always was.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::fputs("mctest " MCTEST_VERSION "\n", stdout);
            return EXIT_SUCCESS;
        }
        if (argument == "--help" || argument == "-h") {
            platform::writeText(stdout, QString::fromUtf8(help));
            return EXIT_SUCCESS;
        }
    }

    forms::prepareDesktop();
    platform::prepareSession("mctest");
    QApplication app(argc, argv);
    platform::sessionStarted();
    QApplication::setApplicationName(QStringLiteral("mctest"));
    // The Wayland app_id, by which the compositor finds the menu entry's name and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.mctest.mctest"));
    QApplication::setQuitOnLastWindowClosed(false);

    Form1::useItsFonts();
    Form1 form;
    if (!forms::dispatch([&form] { form.Initialize(); })) {
        platform::endWithin(EXIT_FAILURE);
        return EXIT_FAILURE;
    }
    form.show();
    const int status = QApplication::exec();
    platform::endWithin(status);
    return status;
}
