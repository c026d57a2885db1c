// SPDX-License-Identifier: GPL-3.0-or-later
// Form1 as designed: its frame, colours, the controls' places, fonts, icon and tab order.

#include "window/form1.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// One row of the design table. The control is reached through a function taking the form, so the
// table holds no reference to a particular Form1 and can be built anew for each loop.
struct Place {
    const char* name;
    forms::Control& (*control)(Form1&);
    // Given as x, y, width and height relative to the window, not as two corners: Label1 starts at
    // x 16 and, 385 wide, covers pixels up to x 400.
    QRect pixels;
};

// The design places in logical pixels.
std::vector<Place> designPlaces() {
    return {
        {"Label1", [](Form1& f) -> forms::Control& { return f.Label1; }, {16, 8, 385, 33}},
        {"Image1", [](Form1& f) -> forms::Control& { return f.Image1; }, {8, 48, 401, 129}},
        {"Option1", [](Form1& f) -> forms::Control& { return f.Option1; }, {16, 192, 321, 29}},
        {"Option2", [](Form1& f) -> forms::Control& { return f.Option2; }, {16, 224, 321, 29}},
        {"Option3", [](Form1& f) -> forms::Control& { return f.Option3; }, {16, 256, 321, 29}},
        {"Option4", [](Form1& f) -> forms::Control& { return f.Option4; }, {16, 288, 321, 29}},
        {"Command1", [](Form1& f) -> forms::Control& { return f.Command1; }, {16, 344, 89, 41}},
        {"Command2", [](Form1& f) -> forms::Control& { return f.Command2; }, {232, 344, 89, 41}},
    };
}

} // namespace

TEST(Form1Layout, WindowIsFixedSizeWithCloseBoxOnly) {
    Form1 form;
    QWidget* window = form.form.widget();
    EXPECT_EQ(window->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(window->size(), QSize(422, 395));
    EXPECT_EQ(window->minimumSize(), QSize(422, 395));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window->maximumSize(), QSize(422, 395));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Shown, the size holds too.
    form.show();
    // The size is read again only once the window is on screen, since showing it is the point
    // where the platform could still change it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(422, 395));
    // The form counts in twips at first, 15 to a pixel, so 422 pixels read as 6330.
    EXPECT_EQ(form.form.scaleWidth(), 422 * 15);
}

TEST(Form1Layout, BackgroundIsLightGreenWhereNoControlIs) {
    Form1 form;
    const QColor green(128, 255, 128);
    EXPECT_EQ(form.form.widget()->palette().color(QPalette::Window), green);
    // Painted, not only set: the right margin and the strip under the buttons.
    const QImage shot = form.form.widget()->grab().toImage();
    // Each point lies clear of the controls: Image1 ends at x 408, left of 415; the buttons end at
    // y 384, above 390; and (3, 3) is above and left of them all.
    for (const QPoint point : {QPoint(415, 100), QPoint(400, 390), QPoint(3, 3)})
        EXPECT_EQ(QColor(shot.pixel(point)), green) << point.x() << "," << point.y();
    // The label and the answers share the window's colour.
    EXPECT_EQ(QColor(shot.pixel(380, 12)), green);
    // The palette is checked besides the pixel above, which lies inside Label1 but to the right of
    // its short caption.
    EXPECT_EQ(form.Label1.widget()->palette().color(QPalette::Window), green);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(form.Option(i).widget()->palette().color(QPalette::Window), green) << i;
}

TEST(Form1Layout, ControlsStandAtTheirDesignPlaces) {
    Form1 form;
    for (const Place& place : designPlaces()) {
        forms::Control& control = place.control(form);
        EXPECT_EQ(control.widget()->objectName(), QString::fromLatin1(place.name));
        // Geometry is relative to the parent, so the places compared next mean window coordinates
        // only if the window itself is the parent.
        EXPECT_EQ(control.widget()->parentWidget(), form.form.widget()) << place.name;
        EXPECT_EQ(control.widget()->geometry(), place.pixels) << place.name;
        // Read through the control, in twips while the window still counts in twips.
        EXPECT_EQ(control.left(), place.pixels.x() * 15) << place.name;
        // For Command2, at y 344, this expects 5160 twips.
        EXPECT_EQ(control.top(), place.pixels.y() * 15) << place.name;
        EXPECT_EQ(control.width(), place.pixels.width() * 15) << place.name;
        EXPECT_EQ(control.height(), place.pixels.height() * 15) << place.name;
    }
    // Changing the unit must change only the numbers read, not the places: Command2's left goes
    // from 3480 to 232 while the button stays put.
    form.form.setScaleMode(forms::ScaleMode::Pixel);
    for (const Place& place : designPlaces()) {
        const forms::Control& control = place.control(form);
        EXPECT_EQ(QRect(control.left(), control.top(), control.width(), control.height()),
                  place.pixels)
            << place.name;
    }
}

// The texts the window shows before the test file gives its own.
TEST(Form1Layout, ControlsStartWithTheirDesignTexts) {
    Form1 form;
    // Each pair is the text shown and the text expected. The window's caption is read both as the
    // form's property and as the widget's real title, and Image1, a picture, is checked by its
    // accessible name.
    const std::pair<QString, QString> texts[] = {
        {form.form.caption(), QStringLiteral("Программа тестирования")},
        {form.form.widget()->windowTitle(), QStringLiteral("Программа тестирования")},
        {form.Label1.caption(), QStringLiteral("Вопрос:")},
        {form.Option1.caption(), QStringLiteral("Ответ 1")},
        {form.Option2.caption(), QStringLiteral("Ответ 2")},
        {form.Option3.caption(), QStringLiteral("Ответ 3")},
        {form.Option4.caption(), QStringLiteral("Ответ 4")},
        {form.Command1.caption(), QStringLiteral("Ok")},
        {form.Command2.caption(), QStringLiteral("Выход")},
        {form.Image1.widget()->accessibleName(), QStringLiteral("Рисунок к вопросу")},
    };
    for (const auto& [shown, text] : texts)
        EXPECT_EQ(shown, text);
}

TEST(Form1Layout, FontsAreInstalledFamiliesThatRenderCyrillic) {
    Form1 form;
    // Which of these families is present depends on the machine, so any one of a list is accepted,
    // but it must come from the control's own list, sans or serif.
    const QStringList sans = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans")};
    const QStringList serif = {QStringLiteral("Times New Roman"),
                               QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    const struct {
        const char* name;
        // The controls and family lists are held by reference, so form, sans and serif have to
        // outlive the table.
        const forms::Control& control;
        double points;
        bool bold;
        bool italic;
        const QStringList& families;
    } cases[] = {
        {"Label1", form.Label1, 13.5, false, true, sans},
        {"Option1", form.Option1, 13.5, false, false, sans},
        {"Option4", form.Option4, 13.5, false, false, sans},
        {"Command1", form.Command1, 14.25, true, false, serif},
        {"Command2", form.Command2, 14.25, true, false, serif},
    };
    for (const auto& c : cases) {
        const QFont font = c.control.widget()->font();
        // The sizes are fractions of a point, such as 14.25, so the floating-point getter is
        // needed; the integer one would lose the fraction.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points) << c.name;
        EXPECT_EQ(font.bold(), c.bold) << c.name;
        EXPECT_EQ(font.italic(), c.italic) << c.name;
        EXPECT_TRUE(c.families.contains(font.family()))
            << c.name << ": " << font.family().toStdString();
        EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << c.name;
        // The family asked for is the one that draws, not a fallback.
        const QFontInfo info(font);
        // QFont only repeats what was asked for, while QFontInfo tells what the system matched, so
        // a silent substitution shows up as a different family, slant or weight.
        EXPECT_EQ(info.family(), font.family()) << c.name;
        EXPECT_EQ(info.italic(), c.italic) << c.name;
        EXPECT_EQ(info.bold(), c.bold) << c.name;
        EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x0416))) << c.name << " lacks Zhe";
    }
}

TEST(Form1Layout, WindowHasTheProgramIconWithASmallSize) {
    Form1 form;
    const QIcon icon = form.form.widget()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // A listed size of 16 x 16 means the icon has an image for it, rather than a larger one scaled
    // down on request.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    // Compared in device-independent units because on a dense screen the pixmap may hold more than
    // 16 pixels a side.
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).deviceIndependentSize().toSize(), QSize(16, 16));
    // Our own drawing, not an empty or one-colour square.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    // A set keeps each colour once, so its size is the number of different colours, transparency
    // included; a blank or single-colour image would give 1.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 4);
}

TEST(Form1Layout, TabMovesFocusInDesignOrder) {
    Form1 form;
    form.show();
    QWidget* window = form.form.widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    // Keys and focus need an active window: until then QApplication::focusWidget can be null, and
    // the checks below would fail for that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // The round starts at the first answer and is treated as a ring; the fourth answer comes after
    // both buttons, not after the third.
    const std::vector<const forms::Control*> order = {
        &form.Option1, &form.Option2, &form.Option3, &form.Command1, &form.Command2, &form.Option4};
    // The chain itself, past the label, the picture and the window, which are no Tab stops.
    QWidget* widget = form.Option1.widget();
    // Runs up to the count itself: at i = 6 the index 6 % 6 is 0, which checks that the chain
    // closes at Option1.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        // Steps at least once, then on past widgets whose policy lacks the Tab bit, so the widget
        // just checked is not found again at once.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(widget, order[i % order.size()]->widget()) << "after " << i;
    }

    const auto name = [](const QWidget* w) { return w ? w->objectName().toStdString() : "none"; };
    // from is the index in order of the control that has the focus now. From 2 the six Tabs expect
    // indexes 3, 4, 5, 0, 1 and 2, ending where they began.
    const auto tabRound = [&](std::size_t from, const char* when) {
        for (std::size_t i = 1; i <= order.size(); ++i) {
            // Sent to the window rather than to a widget, so Qt itself has to find the focused
            // control and move on from it.
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            const QWidget* expected = order[(from + i) % order.size()]->widget();
            EXPECT_EQ(QApplication::focusWidget(), expected)
                << when << ": Tab " << i << " went to " << name(QApplication::focusWidget())
                << ", not " << name(expected);
        }
    };
    // As the user sees it: Tab round the window and back, every answer a stop.
    form.Option1.widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form.Option1.widget());
    tabRound(0, "from the first answer");
    // Choosing an answer by mouse takes it out of no Tab round.
    const QWidget* third = form.Option3.widget();
    // The click goes to the window too, so the button's centre is mapped from its own coordinates
    // into the window's.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      third->mapTo(window, third->rect().center()));
    ASSERT_EQ(QApplication::focusWidget(), third);
    // Qt can drop the unchecked buttons of an exclusive group from the Tab order once one is
    // checked, so the full round is repeated after a choice; 2 is Option3's index in order.
    tabRound(2, "after choosing the third answer");
}
