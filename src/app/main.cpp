#include "platform/fatalreport.h"
#include "window/form1.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mctest"));
    QIcon icon;
    for (const QString& file : Form1::iconFiles())
        icon.addFile(file);
    QApplication::setWindowIcon(icon);
    QApplication::setQuitOnLastWindowClosed(false);

    Form1 form;
    if (!platform::dispatch([&form] { form.Initialize(); }))
        return EXIT_FAILURE;
    form.show();
    return QApplication::exec();
}
