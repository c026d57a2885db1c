// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for start-up: a bare Qt Widgets window of the program's size, colour and
// fonts, with the same kinds of controls showing the same kind of text, and nothing else.
// Built twice: floor_window with a one-line text, floor_demo_text with the demo's description
// as the program shows it at start (four lines), so that the text drawn is the same too.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace {
// The families the program asks for on each platform (on Windows Qt takes Arial for MS Sans
// Serif's italic, as it does for the program).
#if defined(_WIN32)
const QString sansFamily = QStringLiteral("MS Sans Serif");
const QString serifFamily = QStringLiteral("Times New Roman");
#else
const QString sansFamily = QStringLiteral("Liberation Sans");
const QString serifFamily = QStringLiteral("Liberation Serif");
#endif
} // namespace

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

    QFont labelFont(sansFamily);
    labelFont.setPointSizeF(13.5);
    labelFont.setItalic(true);
    QFont optionFont(sansFamily);
    optionFont.setPointSizeF(13.5);
    QFont buttonFont(serifFamily);
    buttonFont.setPointSizeF(14.25);
    buttonFont.setBold(true);

#ifdef FLOOR_DEMO_TEXT
    QLabel label(QStringLiteral("Небольшой тест о Солнце, планетах и Луне.\r\n"
                                "В каждом из шести вопросов выберите один ответ.\r\n"
                                "За верный ответ дают 5 баллов, за почти верный — 2, всего можно "
                                "набрать 30.\r\n"),
                 &window);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
#else
    QLabel label(QStringLiteral("Проверьте, как хорошо вы знаете Солнечную систему."), &window);
#endif
    label.setGeometry(16, 8, 385, 33);
    label.setWordWrap(true);
    label.setFont(labelFont);
#ifdef FLOOR_DEMO_TEXT
    label.resize(385, std::max(33, label.heightForWidth(385)));
#endif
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
