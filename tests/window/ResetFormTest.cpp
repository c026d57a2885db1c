// SPDX-License-Identifier: GPL-3.0-or-later
// Form1::resetForm clears the answers and hides the picture, and keeps everything else.

#include "forms/fatalreport.h"
#include "testsupport.h"
#include "window/form1.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>

#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

QRect placeOf(const forms::Control& control) {
    return {control.left(), control.top(), control.width(), control.height()};
}

} // namespace

// Both cases run the same steps. Each builds a fresh form, puts it in a state where every later
// check could fail, calls resetForm once, then compares the result with the values recorded before
// it.
TEST(Form1ResetForm, ClearsTheAnswersAndHidesThePictureKeepingPlacesAndTags) {
    const struct {
        const char* name;
        QSize picture;
        bool fitted;
        QRect place;
    } cases[] = {
        {"picture at its own size", {60, 40}, false, {8, 48, 60, 40}},
        // 300x400 under a 33-px label, four answers: maxH 145, 145 * 0.75 = 108.75.
        {"picture shrunk to fit", {300, 400}, true, {8, 48, 109, 145}},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        // Declared before the form, so it is destroyed after it.
        forms::ReportCapture reports;
        Form1 form;
        // The places in the table are pixels, so the mode is set before anything is measured.
        form.form.setScaleMode(forms::ScaleMode::Pixel);
        form.show();
        ASSERT_TRUE(form.Image1.loadPicture(
            folder.writePicture(QStringLiteral("pic.png"), c.picture.width(), c.picture.height())));
        // The answers' captions are set only further down, so the 145-px limit here comes from the
        // captions the form starts with.
        if (c.fitted)
            form.showPicture();
        // The unfitted case never calls showPicture. Without this line the hidden check after the
        // reset could pass with nothing having been hidden.
        form.Image1.setVisible(true);
        ASSERT_EQ(placeOf(form.Image1), c.place) << c.name;
        ASSERT_EQ(form.Image1.stretch(), c.fitted) << c.name;
        for (int i = 1; i <= 4; ++i) {
            form.Option(i).setVisible(true);
            form.Option(i).setCaption(QStringLiteral("Ответ %1").arg(i));
        }
        form.Option3.setValue(true);
        form.Command1.setTag(QStringLiteral("5"));
        form.Image1.setTag(QStringLiteral("1"));
        // Recorded after the captions are set, so a difference later can only come from resetForm.
        // Option i is kept at index i - 1.
        QRect optionPlaces[4];
        for (int i = 1; i <= 4; ++i)
            optionPlaces[i - 1] = placeOf(form.Option(i));
        const QString caption = form.Label1.caption();

        form.resetForm();

        for (int i = 1; i <= 4; ++i) {
            const forms::OptionButton& option = form.Option(i);
            EXPECT_FALSE(option.visible()) << c.name << " option " << i;
            EXPECT_TRUE(option.caption().isEmpty()) << c.name << " option " << i;
            EXPECT_FALSE(option.value()) << c.name << " option " << i;
            EXPECT_EQ(placeOf(option), optionPlaces[i - 1]) << c.name << " option " << i;
        }
        EXPECT_FALSE(form.Image1.visible()) << c.name;
        EXPECT_EQ(placeOf(form.Image1), c.place) << c.name;
        EXPECT_EQ(form.Image1.stretch(), c.fitted) << c.name;
        EXPECT_EQ(form.Image1.tag(), QStringLiteral("1")) << c.name;
        EXPECT_EQ(form.Command1.tag(), QStringLiteral("5")) << c.name;
        EXPECT_EQ(form.Label1.caption(), caption) << c.name;

        // The picture is still loaded: shown again, it is drawn at the same place and size.
        form.Image1.setVisible(true);
        const auto* shown = qobject_cast<const QLabel*>(form.Image1.widget());
        ASSERT_NE(shown, nullptr);
        // Compared in device-independent pixels, so it holds on a scaled screen too: at ratio 2, a
        // 218x290 pixmap still counts as 109x145.
        EXPECT_EQ(shown->pixmap().deviceIndependentSize().toSize(), c.place.size()) << c.name;
        EXPECT_TRUE(form.Image1.visible()) << c.name;
        EXPECT_TRUE(reports.reports().isEmpty()) << c.name;
    }
}
