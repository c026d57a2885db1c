// SPDX-License-Identifier: GPL-3.0-or-later
// Form1::showPicture: the picture goes under the question text and is shrunk, proportions
// kept, to the room above the answers and the buttons.
//
// In pixels: maxW = 422 - 2*16 = 390, maxH = 344 - 8 - label - 14 - 36 per answer shown,
// so with the 33-px label maxH is 289, 217 or 145 for none, two or four answers.
// Sizes are rounded half to even.

#include "forms/fatalreport.h"
#include "testsupport.h"
#include "window/form1.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::TestFolder;
using testsupport::near;

namespace {

using Answers = std::array<bool, 4>;
constexpr Answers none{false, false, false, false};
constexpr Answers two{true, true, false, false};
constexpr Answers four{true, true, true, true};

// Form1 as the question step leaves it before showPicture: pixels, the answer area reset,
// the question text at a known height, and the answers' captions.
struct Screen {
    Screen() {
        form.form.setScaleMode(forms::ScaleMode::Pixel);
        form.show();
        form.resetForm();
        form.Image1.setTag(QStringLiteral("1"));
    }

    void prepare(int labelHeight, const Answers& answers) {
        form.Label1.setAutoSize(false);
        form.Label1.setHeight(labelHeight);
        for (int i = 1; i <= 4; ++i)
            form.Option(i).setCaption(answers[i - 1] ? QStringLiteral("Ответ %1").arg(i)
                                                     : QString());
    }

    bool load(int width, int height) {
        return form.Image1.loadPicture(folder.writePicture(
            QStringLiteral("p%1x%2.png").arg(width).arg(height), width, height));
    }

    QSize size() const { return {form.Image1.width(), form.Image1.height()}; }

    QImage drawn() const {
        return qobject_cast<const QLabel*>(form.Image1.widget())->pixmap().toImage();
    }

    TestFolder folder;
    forms::ReportCapture reports;
    Form1 form;
};


} // namespace

TEST(ShowPicture, PictureIsFittedToTheRoomLeft) {
    // Also run with QT_SCALE_FACTOR=2, as on a high-density screen.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        Screen screen;
        ASSERT_EQ(screen.form.form.widget()->devicePixelRatioF(),
                  qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    const struct {
        const char* name;
        QSize picture;
        int label;
        Answers answers;
        QSize shown;
        bool stretch;
    } cases[] = {
        {"worked example: too tall, 217 * 0.75 = 162.75", {300, 400}, 33, two, {163, 217}, true},
        {"smaller than both limits keeps its own size", {100, 50}, 33, two, {100, 50}, false},
        {"exactly at both limits is not shrunk", {390, 217}, 33, two, {390, 217}, false},
        {"only too tall: 217 / 3 = 72.33", {100, 300}, 33, two, {72, 217}, true},
        {"only too wide: 390 / 6 = 65", {600, 100}, 33, two, {390, 65}, true},
        {"too tall, then still too wide: 434 > 390, 390 / 2",
         {800, 400},
         33,
         two,
         {390, 195},
         true},
        {"too tall and too wide, narrow enough once fitted to the height: 217 * 5/6 = 180.8",
         {500, 600},
         33,
         two,
         {181, 217},
         true},
        {"half to even on the width: 217 * 0.5 = 108.5", {250, 500}, 33, two, {108, 217}, true},
        {"half to even on the height: 390 / 12 = 32.5", {1200, 100}, 33, two, {390, 32}, true},
        {"no answers: maxH 289, 289 * 0.25 = 72.25", {100, 400}, 33, none, {72, 289}, true},
        {"four answers: maxH 145, 145 * 0.25 = 36.25", {100, 400}, 33, four, {36, 145}, true},
        {"only answers with text take room: maxH 217",
         {100, 400},
         33,
         Answers{true, false, true, false},
         {54, 217},
         true},
        {"a taller label: maxH 190, 190 * 0.75 = 142.5", {300, 400}, 60, two, {142, 190}, true},
        {"one pixel of room is still room", {300, 400}, 249, two, {1, 1}, true},
        {"one pixel of room, no answers", {300, 400}, 321, none, {1, 1}, true},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.prepare(c.label, c.answers);
        ASSERT_TRUE(screen.load(c.picture.width(), c.picture.height())) << c.name;
        screen.form.showPicture();

        const forms::Image& image = screen.form.Image1;
        EXPECT_EQ(screen.size(), c.shown) << c.name;
        EXPECT_EQ(image.stretch(), c.stretch) << c.name;
        EXPECT_EQ(image.left(), 8) << c.name;
        EXPECT_EQ(image.top(), 8 + c.label + 7) << c.name;
        EXPECT_TRUE(image.visible()) << c.name;
        EXPECT_EQ(image.tag(), QStringLiteral("1")) << c.name;
        EXPECT_TRUE(screen.reports.reports().isEmpty()) << c.name;

        // Drawn whole at the fitted size in the screen's own pixels, not cropped: the yellow
        // quarter stays top left.
        const QImage drawn = screen.drawn();
        const qreal ratio = image.widget()->devicePixelRatioF();
        EXPECT_EQ(drawn.size(), (QSizeF(c.shown) * ratio).toSize()) << c.name;
        EXPECT_EQ(drawn.devicePixelRatio(), ratio) << c.name;
        if (c.shown.width() >= 8 && c.shown.height() >= 8) {
            const int w = drawn.width(), h = drawn.height();
            EXPECT_TRUE(near(drawn.pixelColor(w / 4, h / 4), testsupport::pictureYellow)) << c.name;
            EXPECT_TRUE(near(drawn.pixelColor(3 * w / 4, 3 * h / 4), testsupport::pictureBlue))
                << c.name;
        }
    }
}

TEST(ShowPicture, NoRoomLeavesThePictureHiddenAndMarksItNotShown) {
    const struct {
        const char* name;
        int label;
        Answers answers;
    } cases[] = {
        {"maxH exactly 0", 250, two},
        {"maxH below 0", 300, two},
        {"four answers take the last room: maxH 0", 178, four},
        {"no answers, label reaches the buttons: maxH 0", 322, none},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.prepare(c.label, c.answers);
        ASSERT_TRUE(screen.load(30, 20)) << c.name;
        screen.form.showPicture();
        EXPECT_FALSE(screen.form.Image1.visible()) << c.name;
        EXPECT_EQ(screen.form.Image1.tag(), QStringLiteral("0")) << c.name;
        EXPECT_EQ(screen.form.Image1.left(), 8) << c.name;
        EXPECT_TRUE(screen.reports.reports().isEmpty()) << c.name;
    }
}

TEST(ShowPicture, EveryFittingStartsFromThePicturesOwnSize) {
    Screen screen;
    // 300x200 under a 150-px label with two answers: maxH 100, so 150x100.
    screen.prepare(150, two);
    ASSERT_TRUE(screen.load(300, 200));
    screen.form.showPicture();
    ASSERT_EQ(screen.size(), QSize(150, 100));
    // The same room again gives the same size, not a smaller one.
    screen.form.showPicture();
    EXPECT_EQ(screen.size(), QSize(150, 100));
    // More room, no reload: back to its own size, unstretched.
    screen.prepare(33, two);
    screen.form.showPicture();
    EXPECT_EQ(screen.size(), QSize(300, 200));
    EXPECT_FALSE(screen.form.Image1.stretch());
    EXPECT_EQ(screen.drawn().size(), QSize(300, 200));

    // A large picture fitted, then a small one loaded over it: the small one's own size.
    ASSERT_TRUE(screen.load(800, 400));
    screen.form.showPicture();
    ASSERT_EQ(screen.size(), QSize(390, 195));
    screen.form.resetForm();
    screen.prepare(33, two);
    ASSERT_TRUE(screen.load(50, 30));
    screen.form.showPicture();
    EXPECT_EQ(screen.size(), QSize(50, 30));
    EXPECT_FALSE(screen.form.Image1.stretch());
    EXPECT_EQ(screen.drawn().size(), QSize(50, 30));
    EXPECT_EQ(screen.form.Image1.top(), 48);
    EXPECT_EQ(screen.form.Image1.left(), 8);
}

TEST(ShowPicture, PixelsThatCannotBeDecodedCountAsNoPicture) {
    Screen screen;
    screen.prepare(33, two);
    // A sound PNG header over pixel data cut short.
    const QString path = screen.folder.writePicture(QStringLiteral("cut.png"), 300, 400);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(120));
    file.close();
    ASSERT_TRUE(screen.form.Image1.loadPicture(path));
    screen.form.showPicture();
    EXPECT_FALSE(screen.form.Image1.visible());
    EXPECT_EQ(screen.form.Image1.tag(), QStringLiteral("0"));
}

TEST(ShowPicture, RoomBeyondSixteenBitsIsNoRoomRatherThanAFailure) {
    Screen screen;
    screen.prepare(40000, two);
    ASSERT_TRUE(screen.load(30, 20));
    EXPECT_TRUE(forms::dispatch([&] { screen.form.showPicture(); }));
    EXPECT_TRUE(screen.reports.reports().isEmpty());
    EXPECT_FALSE(screen.form.Image1.visible());
    EXPECT_EQ(screen.form.Image1.tag(), QStringLiteral("0"));
}
