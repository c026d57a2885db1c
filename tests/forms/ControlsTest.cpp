// SPDX-License-Identifier: GPL-3.0-or-later
// The controls layer: the answers' group, Click from the user only, no input while hidden or
// disabled, the auto-sized label, and what assistive technology is told.

#include "forms/controls.h"

#include "forms/fatalreport.h"
#include "forms/windowframe.h"
#include "testsupport.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <array>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TestFolder;

namespace {

// A window laid out as Form1's answer area, counting every Click.
struct Panel {
    Panel() {
        window.setScaleMode(forms::ScaleMode::Pixel);
        for (int i = 0; i < 4; ++i) {
            options[i] = std::make_unique<forms::OptionButton>(
                window, QStringLiteral("Option%1").arg(i + 1));
            options[i]->move(16, 192 + 32 * i, 321, 29);
            options[i]->setCaption(QStringLiteral("Ответ %1").arg(i + 1));
            options[i]->onClick([this, i] { ++optionClicks[i]; });
        }
        command.move(16, 344, 89, 41);
        command.setCaption(QStringLiteral("Ok"));
        command.onClick([this] { ++commandClicks; });
        label.move(16, 8, 385, 33);
        image.move(8, 48, 401, 129);
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.widget()));
    }

    // A real mouse click, through the window, at pos inside control (its middle by default).
    void mouseClick(const forms::Control& control, QPoint pos = QPoint(-1, -1)) {
        QWidget* widget = control.widget();
        if (pos == QPoint(-1, -1))
            pos = widget->rect().center();
        QTest::mouseClick(window.widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(window.widget(), pos));
    }

    std::array<bool, 4> values() const {
        return {options[0]->value(), options[1]->value(), options[2]->value(), options[3]->value()};
    }

    forms::ReportCapture reports;
    forms::Window window{QStringLiteral("Panel"), 6330, 5925};
    std::array<std::unique_ptr<forms::OptionButton>, 4> options;
    forms::CommandButton command{window, QStringLiteral("Command1")};
    forms::Label label{window, QStringLiteral("Label1")};
    forms::Image image{window, QStringLiteral("Image1")};
    std::array<int, 4> optionClicks{};
    int commandClicks = 0;
};

using Values = std::array<bool, 4>;

// Holds back every key as it comes from the window system, as the accessibility bridge does
// while it asks a screen reader whether the key is one of its own commands.
class KeyFilter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->spontaneous() &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease);
    }
};

} // namespace

TEST(Controls, AnswersAreOneGroupWithAtMostOneChosen) {
    Panel panel;
    panel.options[1]->setValue(true);
    EXPECT_EQ(panel.values(), (Values{false, true, false, false}));
    panel.options[3]->setValue(true);
    EXPECT_EQ(panel.values(), (Values{false, false, false, true}));
    // Clearing the chosen one leaves none chosen, and the group stays exclusive afterwards.
    panel.options[3]->setValue(false);
    EXPECT_EQ(panel.values(), (Values{false, false, false, false}));
    panel.options[0]->click();
    panel.options[2]->click();
    EXPECT_EQ(panel.values(), (Values{false, false, true, false}));
    // Clearing one that is not chosen changes nothing.
    panel.options[0]->setValue(false);
    EXPECT_EQ(panel.values(), (Values{false, false, true, false}));
    EXPECT_TRUE(panel.window.optionGroup()->exclusive());
}

TEST(Controls, ClickComesFromTheUserNotFromSettingTheValue) {
    Panel panel;
    panel.show();
    panel.options[0]->setValue(true);
    panel.options[0]->setValue(false);
    panel.options[2]->setValue(true);
    EXPECT_EQ(panel.optionClicks, (std::array<int, 4>{0, 0, 0, 0}));

    panel.mouseClick(*panel.options[1]);
    EXPECT_EQ(panel.optionClicks, (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ(panel.values(), (Values{false, true, false, false}));
    // Anywhere on the row counts, far from the circle and the text.
    const QWidget* row = panel.options[3]->widget();
    panel.mouseClick(*panel.options[3], QPoint(row->width() - 3, row->height() / 2));
    EXPECT_EQ(panel.optionClicks, (std::array<int, 4>{0, 1, 0, 1}));
    EXPECT_EQ(panel.values(), (Values{false, false, false, true}));

    panel.mouseClick(panel.command);
    panel.command.click();
    EXPECT_EQ(panel.commandClicks, 2);
    EXPECT_TRUE(panel.reports.reports().isEmpty());
}

TEST(Controls, HiddenOrDisabledControlsTakeNoInput) {
    enum class Off { Hidden, Disabled };
    enum class By { Code, Mouse };
    for (const Off off : {Off::Hidden, Off::Disabled})
        for (const By by : {By::Code, By::Mouse}) {
            const std::string name = std::string(off == Off::Hidden ? "hidden" : "disabled") +
                                     (by == By::Code ? ", click()" : ", mouse");
            Panel panel;
            panel.show();
            const auto press = [&] {
                if (by == By::Code) {
                    panel.options[1]->click();
                    panel.command.click();
                } else {
                    panel.mouseClick(*panel.options[1]);
                    panel.mouseClick(panel.command);
                }
            };
            for (forms::Control* control : {static_cast<forms::Control*>(panel.options[1].get()),
                                            static_cast<forms::Control*>(&panel.command)}) {
                if (off == Off::Hidden)
                    control->setVisible(false);
                else
                    control->setEnabled(false);
            }
            press();
            EXPECT_EQ(panel.optionClicks, (std::array<int, 4>{0, 0, 0, 0})) << name;
            EXPECT_EQ(panel.commandClicks, 0) << name;
            EXPECT_EQ(panel.values(), (Values{false, false, false, false})) << name;

            // Back on, the same input is taken.
            panel.options[1]->setVisible(true);
            panel.options[1]->setEnabled(true);
            panel.command.setVisible(true);
            panel.command.setEnabled(true);
            press();
            EXPECT_EQ(panel.optionClicks, (std::array<int, 4>{0, 1, 0, 0})) << name;
            EXPECT_EQ(panel.commandClicks, 1) << name;
        }
}

TEST(Controls, WindowKeysAreTheKeysNoControlUsesAndComeAfterTheApplicationsFilter) {
    Panel panel;
    int ones = 0;
    int spaces = 0;
    panel.window.onKey(QKeyCombination(Qt::Key_1), [&] { ++ones; });
    panel.window.onKey(QKeyCombination(Qt::Key_Space), [&] { ++spaces; });
    panel.show();
    QWidget* window = panel.window.widget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    panel.options[1]->setFocus();

    QTest::keyClick(window->windowHandle(), Qt::Key_1);
    EXPECT_EQ(ones, 1);
    // Space is the focused answer's own key: it chooses the answer and never reaches the window.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(spaces, 0);
    EXPECT_EQ(panel.values(), (Values{false, true, false, false}));

    // A key the filter holds back does nothing...
    KeyFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    QTest::keyClick(window->windowHandle(), Qt::Key_1);
    QCoreApplication::instance()->removeEventFilter(&filter);
    EXPECT_EQ(ones, 1);
    // ...until it is passed on, posted to the focused control as the bridge posts it.
    const auto post = [&](bool autoRepeat) {
        QCoreApplication::postEvent(panel.options[1]->widget(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier,
                                                  QStringLiteral("1"), autoRepeat));
        QCoreApplication::sendPostedEvents();
    };
    post(false);
    EXPECT_EQ(ones, 2);
    // A key held down acts once.
    post(true);
    EXPECT_EQ(ones, 2);

    // click() takes the focus, as a click by the mouse does; not while hidden.
    panel.options[3]->click();
    EXPECT_TRUE(panel.options[3]->hasFocus());
    panel.options[2]->setVisible(false);
    panel.options[2]->click();
    EXPECT_TRUE(panel.options[3]->hasFocus());
    EXPECT_TRUE(panel.reports.reports().isEmpty());
}

TEST(Controls, WrappingLabelKeepsItsWidthAndFitsItsHeightToTheText) {
    Panel panel;
    forms::Label& label = panel.label;
    label.setWordWrap(true);
    label.setAutoSize(true);
    const QFontMetrics metrics(label.widget()->font());
    const QString sentence = QStringLiteral("Сколько будет дважды два, если считать внимательно? ");

    label.setCaption(QStringLiteral("Вопрос"));
    const int oneLine = label.height();
    EXPECT_EQ(label.width(), 385);
    EXPECT_GE(oneLine, metrics.height());
    EXPECT_LT(oneLine, 2 * metrics.lineSpacing());

    int previous = oneLine;
    for (const int repeats : {3, 8, 20}) {
        const QString text = sentence.repeated(repeats).trimmed();
        label.setCaption(text);
        EXPECT_EQ(label.width(), 385) << repeats;
        EXPECT_GT(label.height(), previous) << repeats;
        // Every line of the wrapped text fits inside.
        const QRect needed = metrics.boundingRect(QRect(0, 0, 385, 100000), Qt::TextWordWrap, text);
        EXPECT_GE(label.height(), needed.height()) << repeats;
        EXPECT_EQ(label.left(), 16);
        EXPECT_EQ(label.top(), 8);
        previous = label.height();
    }

    label.setCaption(QStringLiteral("Вопрос"));
    EXPECT_EQ(label.height(), oneLine);
    EXPECT_EQ(label.width(), 385);
    // An empty text still takes a line.
    label.setCaption(QString());
    EXPECT_EQ(label.height(), oneLine);

    // Without wrapping, AutoSize fits the width as well.
    label.setWordWrap(false);
    label.setCaption(QStringLiteral("Да"));
    const int shortWidth = label.width();
    EXPECT_LT(shortWidth, 385);
    label.setCaption(QStringLiteral("Да, конечно да"));
    EXPECT_GT(label.width(), shortWidth);
}

TEST(Controls, TheWindowsCaptionIsShownAsItStands) {
    Panel panel;
    panel.show();
    QWidget* widget = panel.window.widget();
    // "[*]" is Qt's placeholder for its "document modified" mark, which no caption here means.
    for (const QString& caption :
         {QStringLiteral("Тест [*] номер 1"), QStringLiteral("[*]"), QStringLiteral("[*][*]"),
          QStringLiteral("a[*][*][*]b"), QStringLiteral("[*] и [*]"), QStringLiteral("[[*]]"),
          QStringLiteral("Вопрос  3"), QStringLiteral("Результат"), QString()}) {
        panel.window.setCaption(caption);
        EXPECT_EQ(panel.window.caption(), caption);
        // What the window system is given, and what assistive technology reads.
        EXPECT_EQ(widget->windowHandle()->title(), caption);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), caption);
    }
}

TEST(Controls, OurOwnTitleBarPaintsTheCaptionAsItStands) {
    // Made first, so that it goes last, after the window it holds, as in Window.
    std::unique_ptr<QWidget> frame;
    Panel panel;
    frame = forms::frameWindow(panel.window.widget(), true);
    auto* bar = frame->findChild<QWidget*>(QStringLiteral("TitleBar"));
    ASSERT_NE(bar, nullptr);
    // Between the icon and the close box, above the bar's bottom line.
    const QRect middle = QRect(QPoint(), bar->size()).adjusted(40, 0, -40, -1);
    for (const QString& caption : {QStringLiteral("Тест [*] & проба"), QStringLiteral("[*][*]"),
                                   QStringLiteral("R&D"), QStringLiteral("<b>Тест</b> %1")}) {
        panel.window.setCaption(caption);
        const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The caption drawn in the bar's bold font, centred on it.
        QImage expected(painted.size(), QImage::Format_RGB32);
        expected.fill(bar->palette().color(QPalette::Window));
        QPainter painter(&expected);
        QFont font = bar->font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(bar->palette().color(QPalette::WindowText));
        painter.drawText(QRect(QPoint(), bar->size()), Qt::AlignCenter, caption);
        painter.end();
        EXPECT_TRUE(painted.copy(middle) == expected.copy(middle)) << caption.toStdString();
    }
}

// The frame around the window on Wayland is the window that assistive technology finds: a
// window named by the caption, which holds the program's window and the close box.
TEST(Controls, OurOwnFrameIsAWindowNamedByTheCaption) {
    std::unique_ptr<QWidget> frame;
    Panel panel;
    frame = forms::frameWindow(panel.window.widget(), true);
    frame->show();
    for (const QString& caption : {QStringLiteral("Вопрос  1"), QStringLiteral("Результат")}) {
        panel.window.setCaption(caption);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frame.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), caption);
    }
    auto* closeBox = frame->findChild<QWidget*>(QStringLiteral("CloseBox"));
    ASSERT_NE(closeBox, nullptr);
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(closeBox);
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Закрыть"));
    // The program's window, inside the frame, is found from it.
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(panel.window.widget());
    ASSERT_NE(inner->parent(), nullptr);
    QAccessibleInterface* up = inner;
    while (up && up->object() != frame.get())
        up = up->parent();
    EXPECT_NE(up, nullptr);
}

TEST(Controls, AssistiveTechnologyIsToldTextStateAndPlace) {
    TestFolder folder;
    Panel panel;
    const QString picture = folder.writePicture(QStringLiteral("sub/Pic.PNG"), 50, 30);
    panel.window.setCaption(QStringLiteral("Вопрос  1"));
    panel.image.setAccessibleName(QStringLiteral("Рисунок"));
    ASSERT_TRUE(panel.image.loadPicture(picture));
    panel.image.setVisible(true);
    // A text that looks like markup is shown, and told, as written.
    panel.label.setCaption(QStringLiteral("Сколько будет <b>2+2</b> &amp; 3<4?"));
    panel.options[0]->setCaption(QStringLiteral("Четыре"));
    panel.options[0]->setValue(true);
    panel.options[2]->setVisible(false);
    panel.options[3]->setEnabled(false);
    panel.command.setCaption(QStringLiteral("Далее"));
    panel.show();

    const struct {
        const char* name;
        const forms::Control& control;
        QString text;
        bool invisible;
        bool disabled;
        bool checked;
    } cases[] = {
        {"label", panel.label, QStringLiteral("Сколько будет <b>2+2</b> &amp; 3<4?"), false, false,
         false},
        // Named as the program names it, not by its file.
        {"picture", panel.image, QStringLiteral("Рисунок"), false, false, false},
        {"chosen answer", *panel.options[0], QStringLiteral("Четыре"), false, false, true},
        {"other answer", *panel.options[1], QStringLiteral("Ответ 2"), false, false, false},
        {"hidden answer", *panel.options[2], QStringLiteral("Ответ 3"), true, false, false},
        {"disabled answer", *panel.options[3], QStringLiteral("Ответ 4"), false, true, false},
        {"button", panel.command, QStringLiteral("Далее"), false, false, false},
    };
    for (const auto& c : cases) {
        QWidget* widget = c.control.widget();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.text) << c.name;
        const QAccessible::State state = accessible->state();
        EXPECT_EQ(bool(state.invisible), c.invisible) << c.name;
        EXPECT_EQ(bool(state.disabled), c.disabled) << c.name;
        EXPECT_EQ(bool(state.checked), c.checked) << c.name;
        if (!c.invisible) {
            // A radio button tells its circle and text; the others their whole area.
            const QRect whole(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            const QRect told = accessible->rect();
            EXPECT_FALSE(told.isEmpty()) << c.name;
            EXPECT_TRUE(whole.contains(told)) << c.name;
            if (!accessible->state().checkable) {
                EXPECT_EQ(told, whole) << c.name;
            }
        }
    }

    // The window is a frame named by its caption, as a desktop's application windows are.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel.window.widget());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Вопрос  1"));
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(panel.image.widget());
    EXPECT_EQ(shown->role(), QAccessible::Graphic);
    // Another picture is another object to a screen reader, which would otherwise go on with
    // what it read of the first; named and placed as the first, and as visible.
    const QAccessible::Id first = QAccessible::uniqueId(shown);
    const QRect place = panel.image.widget()->geometry();
    ASSERT_TRUE(panel.image.loadPicture(folder.writePicture(QStringLiteral("b.png"), 50, 30)));
    shown = QAccessible::queryAccessibleInterface(panel.image.widget());
    EXPECT_NE(QAccessible::uniqueId(shown), first);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Рисунок"));
    EXPECT_EQ(shown->role(), QAccessible::Graphic);
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_EQ(panel.image.widget()->geometry(), place);
    EXPECT_EQ(panel.image.widget()->objectName(), QStringLiteral("Image1"));

    // The state follows the control.
    panel.options[1]->click();
    QAccessibleInterface* second =
        QAccessible::queryAccessibleInterface(panel.options[1]->widget());
    EXPECT_TRUE(second->state().checked);
    EXPECT_FALSE(
        QAccessible::queryAccessibleInterface(panel.options[0]->widget())->state().checked);
}
