// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace forms {

struct Font {
    QString family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
};

// font as asked for, or a free family of like shape and metrics where it is not installed
// (Liberation Serif for Times New Roman); the size, weight and slant stay.
QFont resolveFont(const Font& font);

// Makes font the application's. A label that takes the focus keeps a text document, which
// Qt lays out in the application's font before the label's own reaches it: in the desktop's
// font that loads a font the window never shows. The fatal report and the own title bar keep
// the desktop's font (desktopFont()).
void useAsApplicationFont(const Font& font);
QFont desktopFont();

} // namespace forms
