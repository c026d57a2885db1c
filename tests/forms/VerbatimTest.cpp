// SPDX-License-Identifier: GPL-3.0-or-later
// A text that holds a character Qt lays out as its own is shown and told whole: what comes
// after U+009C, U+2028, U+2029 or U+FFFC is on the screen and in what a screen reader reads.

#include "forms/verbatim.h"

#include "forms/controls.h"
#include "forms/windowframe.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const struct {
    char16_t code;
    // What stands in its place on the screen and for a screen reader.
    const char* shownAs;
} characters[] = {{0x009C, ""}, {0x2028, " "}, {0x2029, " "}, {0xFFFC, ""}};

const QString before = QStringLiteral("Ответ");
const QString after = QStringLiteral("хвост");

QImage image(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The controls as the program's window has them: the question text wraps and fits its height.
struct Screen {
    Screen() {
        window.setScaleMode(forms::ScaleMode::Pixel);
        label.move(16, 8, 385, 33);
        label.setWordWrap(true);
        label.setAutoSize(true);
        answer.move(16, 192, 321, 29);
        button.move(16, 344, 200, 41);
        image.move(8, 48, 401, 129);
        box.setText(QStringLiteral("Ошибка"));
        box.setTextFormat(Qt::PlainText);
        framed.setScaleMode(forms::ScaleMode::Pixel);
        frame = forms::frameWindow(framed.widget(), true);
        frame->show();
        window.widget()->winId();
    }

    forms::Window window{QStringLiteral("Screen"), 6330, 5925};
    // As on a Wayland desktop that draws no title bar. Made first, so that it goes last, after
    // the window it holds.
    std::unique_ptr<QWidget> frame;
    forms::Window framed{QStringLiteral("Framed"), 6330, 5925};
    forms::Label label{window, QStringLiteral("Label1")};
    forms::OptionButton answer{window, QStringLiteral("Option1")};
    forms::CommandButton button{window, QStringLiteral("Command1")};
    forms::Image image{window, QStringLiteral("Image1")};
    QMessageBox box;
};

QString accessible(QWidget* widget, QAccessible::Text text = QAccessible::Name) {
    return QAccessible::queryAccessibleInterface(widget)->text(text);
}

} // namespace

TEST(Verbatim, WhatFollowsACharacterQtTakesAsItsOwnIsShownAndTold) {
    Screen screen;
    auto* boxLabel = screen.box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(boxLabel, nullptr);
    QWidget* bar = screen.frame->findChild<QWidget*>(QStringLiteral("TitleBar"));
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* name;
        std::function<void(const QString&)> set;
        // What the place shows; none where it shows nothing of its own.
        QWidget* shows;
        std::function<QString()> told;
    } places[] = {
        {"question text",
         [&](const QString& t) {
             screen.label.setAccessibleName(QString());
             screen.label.setCaption(t);
         },
         screen.label.widget(), [&] { return accessible(screen.label.widget()); }},
        {"question text's own name",
         [&](const QString& t) { screen.label.setAccessibleName(t + QStringLiteral("\nРисунок")); },
         nullptr,
         [&] {
             return accessible(screen.label.widget()).chopped(QStringLiteral("\nРисунок").size());
         }},
        {"answer", [&](const QString& t) { screen.answer.setCaption(t); }, screen.answer.widget(),
         [&] { return accessible(screen.answer.widget()); }},
        {"button", [&](const QString& t) { screen.button.setCaption(t); }, screen.button.widget(),
         [&] { return accessible(screen.button.widget()); }},
        {"button's description",
         [&](const QString& t) { screen.button.setAccessibleDescription(t); }, nullptr,
         [&] { return accessible(screen.button.widget(), QAccessible::Description); }},
        {"picture's name", [&](const QString& t) { screen.image.setAccessibleName(t); }, nullptr,
         [&] { return accessible(screen.image.widget()); }},
        {"window title", [&](const QString& t) { screen.window.setCaption(t); }, nullptr,
         [&] { return screen.window.widget()->windowHandle()->title(); }},
        {"window's name", [&](const QString& t) { screen.window.setCaption(t); }, nullptr,
         [&] { return accessible(screen.window.widget()); }},
        {"own title bar", [&](const QString& t) { screen.framed.setCaption(t); }, bar,
         [&] { return accessible(screen.frame.get()); }},
        {"error box", [&](const QString& t) { forms::setVerbatimText(screen.box, t); }, boxLabel,
         [&] { return accessible(boxLabel); }},
    };
    for (const auto& c : characters) {
        const QString written = before + QChar(c.code) + after;
        const QString shown = before + QLatin1String(c.shownAs) + after;
        for (const auto& place : places) {
            SCOPED_TRACE(testing::Message() << place.name << ", U+" << std::hex << int(c.code));
            place.set(written);
            EXPECT_EQ(place.told(), shown);
            if (!place.shows)
                continue;
            const QImage drawn = image(place.shows);
            place.set(shown);
            EXPECT_TRUE(drawn == image(place.shows));
            // The tail is drawn at all, so that the comparison tells.
            place.set(before);
            EXPECT_FALSE(drawn == image(place.shows));
        }
    }
    // The program's own properties keep the text as it was given.
    const QString written = before + QChar(0x2028) + after;
    screen.window.setCaption(written);
    screen.answer.setCaption(written);
    EXPECT_EQ(screen.window.caption(), written);
    EXPECT_EQ(screen.answer.caption(), written);
}
