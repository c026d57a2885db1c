// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/palette.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// WCAG 2's relative luminance of an sRGB colour.
double luminance(const QColor& color) {
    const auto linear = [](float channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

bool readable(const QColor& color, const QColor& background, double least = readableContrast) {
    return contrastRatio(color, background) >= least;
}

// What a mended shade aims for: a little to spare, as the antialiased strokes of a text
// rarely cover a whole pixel, so even their most solid pixels blend with the background.
constexpr double shadeContrast = readableContrast + 0.1;

// Black on a light background, white on a dark one.
QColor extreme(const QColor& background) {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableShade(const QColor& color, const QColor& background) {
    if (readable(color, background))
        return color;
    const bool darken = extreme(background) == QColor(Qt::black);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    color.toHsl().getHslF(&hue, &saturation, &lightness);
    // With hue and saturation kept, luminance grows with lightness: the search finds the
    // lightness nearest the colour's own that reads.
    const auto reads = [&](float l) {
        return readable(QColor::fromHslF(hue, saturation, l), background, shadeContrast);
    };
    float near = lightness;
    float far = darken ? 0.0f : 1.0f;
    if (!reads(far))
        return extreme(background);
    for (int step = 0; step < 24; ++step) {
        const float middle = (near + far) / 2;
        (reads(middle) ? far : near) = middle;
    }
    // far reads; in 8-bit channels it may round to just short, so it goes on a little.
    for (int step = 1; !readable(QColor::fromHslF(hue, saturation, far).toRgb(), background,
                                 shadeContrast) &&
                       step <= 255;
         ++step)
        far = std::clamp(far + (darken ? -1 : 1) / 255.0f, 0.0f, 1.0f);
    return QColor::fromHslF(hue, saturation, far).toRgb();
}

namespace {

class TextContrast : public QObject {
    Q_OBJECT

public:
    TextContrast(QWidget* widget, TextColor source) : QObject(widget), m_source(source) {
        widget->installEventFilter(this);
    }

    void setSource(TextColor source) {
        m_source = source;
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    void apply() {
        auto* widget = static_cast<QWidget*>(parent());
        // The desktop's colours for this kind of control, not the ones mended here before.
        const QPalette system = QApplication::palette(widget);
        QPalette palette = widget->palette();
        const QColor background = palette.color(QPalette::Window);
        // Disabled text may stay faint, as it says that the control does not act.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QColor text;
            if (m_source == TextColor::Highlight) {
                text = readableShade(system.color(group, QPalette::Highlight), background);
            } else {
                text = system.color(group, QPalette::WindowText);
                if (!readable(text, background))
                    text = extreme(background);
            }
            palette.setColor(group, QPalette::WindowText, text);
        }
        // Setting the palette sends another PaletteChange, which then finds nothing to do.
        if (palette != widget->palette())
            widget->setPalette(palette);
    }

    TextColor m_source;
};

} // namespace

void keepTextReadable(QWidget* widget, TextColor source) {
    if (auto* keeper = widget->findChild<TextContrast*>(QString(), Qt::FindDirectChildrenOnly))
        keeper->setSource(source);
    else
        (new TextContrast(widget, source))->setSource(source);
}

} // namespace forms

#include "palette.moc"
