// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text that can be read on a control's own background whatever the desktop's palette: the
// text colour comes from the palette, and where it would not stand out enough from the
// background it is mended, again whenever the palette changes.

#include <QColor>

class QWidget;

namespace forms {

// WCAG 2's contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The least a text needs against its background (WCAG 2, level AA).
inline constexpr double readableContrast = 4.5;

// color itself if it reaches readableContrast on background; otherwise the same hue and
// saturation made darker (on a light background) or lighter (on a dark one), only as far as
// needed.
QColor readableShade(const QColor& color, const QColor& background);

enum class TextColor {
    // The palette's text colour where it is readable on the background, else black or white.
    Text,
    // The palette's highlight colour in a readable shade.
    Highlight,
};

// Keeps the text of widget, which has a background colour of its own in its palette's Window
// role, readable: in the colour source names, mended as needed, from now on. Called again,
// it changes the source.
void keepTextReadable(QWidget* widget, TextColor source);

} // namespace forms
