// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for start-up: a bare Qt Widgets window of the program's size, colour and
// fonts, with the same kinds of controls showing the same kind of text, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    window.setFixedSize(422, 395);
    window.setWindowTitle(QStringLiteral("Солнечная система"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(128, 255, 128));
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    QFont labelFont(QStringLiteral("Liberation Sans"));
    labelFont.setPointSizeF(13.5);
    labelFont.setItalic(true);
    QFont optionFont(QStringLiteral("Liberation Sans"));
    optionFont.setPointSizeF(13.5);
    QFont buttonFont(QStringLiteral("Liberation Serif"));
    buttonFont.setPointSizeF(14.25);
    buttonFont.setBold(true);

    QLabel label(QStringLiteral("Проверьте, как хорошо вы знаете Солнечную систему."), &window);
    label.setGeometry(16, 8, 385, 33);
    label.setWordWrap(true);
    label.setFont(labelFont);
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(&window);
        option->setGeometry(16, 192 + 32 * i, 321, 29);
        option->setFont(optionFont);
        option->hide();
    }
    QPushButton ok(QStringLiteral("Ok"), &window);
    ok.setGeometry(16, 344, 89, 41);
    ok.setFont(buttonFont);
    QPushButton exit(QStringLiteral("Выход"), &window);
    exit.setGeometry(232, 344, 89, 41);
    exit.setFont(buttonFont);
    QObject::connect(&exit, &QPushButton::clicked, &app, &QApplication::quit);
    window.show();
    return QApplication::exec();
}
