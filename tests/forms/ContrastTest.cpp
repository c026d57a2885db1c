// SPDX-License-Identifier: GPL-3.0-or-later
// The text on the window's green reads under the desktops' palettes, light and dark, set
// before the window is made and changed while it is open; the buttons and the window keep
// their colours.

#include "forms/palette.h"
#include "window/form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Failing comparisons print colours by name.
inline void PrintTo(const QColor& colour, std::ostream* out) {
    *out << colour.name().toStdString();
}

namespace {

const QColor green(128, 255, 128);

struct PaletteCase {
    const char* name;
    QPalette palette;
};

// WCAG 2 level AA: the least contrast a text needs.
const double readable = 4.5;

// A desktop palette from its main colours. Each text role has a colour of its own, and the
// window's text another in the inactive group, so that the wrong role or group shows.
struct DesktopColours {
    QColor window, windowText, inactiveWindowText, text, buttonText, base, button, highlight;
};

QPalette desktopPalette(const DesktopColours& c) {
    QPalette palette(c.button, c.window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText,
                         group == QPalette::Inactive ? c.inactiveWindowText : c.windowText);
        palette.setColor(group, QPalette::Text, c.text);
        palette.setColor(group, QPalette::ButtonText, c.buttonText);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::Highlight, c.highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(0x8b0000));
    }
    return palette;
}

// Qt's own (Fusion), GNOME's Adwaita and Adwaita dark as Qt's GTK theme gives them, KDE's
// Breeze Dark; the text roles apart.
std::vector<PaletteCase> palettes() {
    return {
        {"Fusion", QApplication::style()->standardPalette()},
        {"GTK light",
         desktopPalette({QColor(0xf6f5f4), QColor(0x2e3436), QColor(0x3b1f5c), QColor(0x5c1f1f),
                         QColor(0x1f3b5c), Qt::white, QColor(0xf6f5f4), QColor(0x3584e4)})},
        {"GTK dark",
         desktopPalette({QColor(0x353535), QColor(0xeeeeec), QColor(0xd0d0f0), QColor(0x202060),
                         QColor(0x604020), QColor(0x2d2d2d), QColor(0x353535), QColor(0x15539e)})},
        // Grey text on either side of 4.5:1 on the green: 4.52:1 and 4.45:1.
        {"grey text just readable",
         desktopPalette({QColor(0xf6f5f4), QColor(0x666666), QColor(0x666666), QColor(0x5c1f1f),
                         QColor(0x1f3b5c), Qt::white, QColor(0xf6f5f4), QColor(0x3584e4)})},
        {"grey text just unreadable",
         desktopPalette({QColor(0xf6f5f4), QColor(0x676767), QColor(0x676767), QColor(0x5c1f1f),
                         QColor(0x1f3b5c), Qt::white, QColor(0xf6f5f4), QColor(0x3584e4)})},
        {"Breeze Dark",
         desktopPalette({QColor(0x31363b), QColor(0xeff0f1), QColor(0xf0e0d0), QColor(0x103010),
                         QColor(0x301010), QColor(0x232629), QColor(0x31363b), QColor(0x3daee9)})},
    };
}

// The colour of the pixels in area of widget's rendering that stand out most from the green:
// the text's own colour, where a stroke covers whole pixels.
QColor textColour(QWidget* widget, QRect area) {
    const QImage image = widget->grab().toImage();
    QColor best = green;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            if (forms::contrastRatio(pixel, green) > forms::contrastRatio(best, green))
                best = pixel;
        }
    return best;
}

// An answer's text, right of its round indicator.
QRect answerText(QWidget* answer) {
    QStyleOptionButton option;
    option.initFrom(answer);
    return answer->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, answer);
}

void showQuestion(Form1& form) {
    form.Label1.setCaption(QStringLiteral("Какая планета самая большая?"));
    form.Option1.setCaption(QStringLiteral("Юпитер"));
    form.Option1.setVisible(true);
}

void expectReadable(Form1& form, const PaletteCase& c, const char* when) {
    SCOPED_TRACE(std::string(c.name) + ", " + when);
    QWidget* answer = form.Option1.widget();
    // The group the window paints in now; the other is checked in the answer's palette.
    const QPalette::ColorGroup group = answer->palette().currentColorGroup();
    const QColor highlight = c.palette.color(group, QPalette::Highlight);
    const auto textIn = [&](QPalette::ColorGroup g) {
        const QColor own = c.palette.color(g, QPalette::WindowText);
        // The palette's own text colour where it reads, else black.
        return forms::contrastRatio(own, green) >= readable ? own : QColor(Qt::black);
    };

    const QColor label = textColour(form.Label1.widget(), form.Label1.widget()->rect());
    const double labelContrast = forms::contrastRatio(label, green);
    EXPECT_GE(labelContrast, readable) << label.name().toStdString();
    // The highlight's hue, made only as dark as it must be: far from black.
    EXPECT_NEAR(label.toHsl().hslHueF(), highlight.toHsl().hslHueF(), 3 / 360.0)
        << label.name().toStdString() << " from " << highlight.name().toStdString();
    if (forms::contrastRatio(highlight, green) < readable)
        EXPECT_LT(labelContrast, 5.0) << label.name().toStdString();
    else
        EXPECT_EQ(label, highlight);

    const QColor drawn = textColour(answer, answerText(answer));
    EXPECT_GE(forms::contrastRatio(drawn, green), readable) << drawn.name().toStdString();
    EXPECT_EQ(drawn, textIn(group)) << drawn.name().toStdString();
    for (const auto g : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(answer->palette().color(g, QPalette::WindowText), textIn(g)) << int(g);

    // The buttons draw their own background, in the desktop's colours; the window stays green.
    EXPECT_EQ(form.Command1.widget()->palette().color(QPalette::ButtonText),
              c.palette.color(QPalette::ButtonText));
    EXPECT_EQ(form.Command1.widget()->palette().color(QPalette::Button),
              c.palette.color(QPalette::Button));
    EXPECT_EQ(QColor(form.form.widget()->grab().toImage().pixel(415, 100)), green);
}

// Restores the application's palette when a case ends.
struct PaletteScope {
    QPalette saved = QApplication::palette();
    ~PaletteScope() { QApplication::setPalette(saved); }
};

} // namespace

TEST(Contrast, RatiosAreWcagTwo) {
    EXPECT_NEAR(forms::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(forms::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // On the green: Qt's default highlight, Breeze's, and the navy of the systems the window
    // was designed on.
    EXPECT_NEAR(forms::contrastRatio(QColor(0x308cc6), green), 2.9, 0.05);
    EXPECT_NEAR(forms::contrastRatio(QColor(0x3daee9), green), 2.0, 0.05);
    EXPECT_NEAR(forms::contrastRatio(QColor(0x000080), green), 12.6, 0.05);
}

TEST(Contrast, TheThresholdIsFourAndAHalfToOne) {
    EXPECT_NEAR(forms::contrastRatio(QColor(0x666666), green), 4.52, 0.005);
    EXPECT_NEAR(forms::contrastRatio(QColor(0x676767), green), 4.45, 0.005);
    EXPECT_EQ(forms::readableShade(QColor(0x666666), green), QColor(0x666666));
    const QColor mended = forms::readableShade(QColor(0x676767), green);
    EXPECT_LE(mended.red(), 0x66) << mended.name().toStdString();
    EXPECT_GE(mended.red(), 0x64) << mended.name().toStdString();
}

TEST(Contrast, ReadableShadeDarkensOnlyAsFarAsNeeded) {
    for (const QColor colour : {QColor(0x308cc6), QColor(0x3daee9), QColor(0xffffff),
                                QColor(0xeeeeec), QColor(0xff0000), QColor(0x808080)}) {
        const QColor shade = forms::readableShade(colour, green);
        const double ratio = forms::contrastRatio(shade, green);
        EXPECT_GE(ratio, readable) << colour.name().toStdString();
        EXPECT_LT(ratio, 4.8) << colour.name().toStdString();
        if (colour.toHsl().hslHue() >= 0) {
            EXPECT_NEAR(shade.toHsl().hslHueF(), colour.toHsl().hslHueF(), 3 / 360.0)
                << colour.name().toStdString();
        }
    }
    // Readable already: unchanged.
    EXPECT_EQ(forms::readableShade(QColor(0x000080), green), QColor(0x000080));
    // On a dark background a dark colour is lightened instead.
    const QColor lifted = forms::readableShade(QColor(0x15539e), QColor(0x202020));
    EXPECT_GE(forms::contrastRatio(lifted, QColor(0x202020)), readable);
    EXPECT_GT(lifted.lightness(), QColor(0x15539e).lightness());
}

TEST(Contrast, TextOnTheGreenReadsUnderEveryPalette) {
    for (const PaletteCase& c : palettes()) {
        {
            PaletteScope scope;
            QApplication::setPalette(c.palette);
            Form1 form;
            showQuestion(form);
            expectReadable(form, c, "set before the window");
        }
        {
            PaletteScope scope;
            Form1 form;
            showQuestion(form);
            QApplication::setPalette(c.palette);
            // Qt tells the widgets of a new palette through the event loop.
            QCoreApplication::processEvents();
            expectReadable(form, c, "changed while it is open");
        }
    }
}
