// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/printing.h"

#include <QPainter>
#include <QWidget>

#include <vector>

namespace forms {

QSize clientSize(const Window& window) { return window.widget()->size(); }

void paintWindow(const Window& window, QPainter& painter,
                 std::initializer_list<const Control*> leftOut) {
    std::vector<QWidget*> hidden;
    for (const Control* control : leftOut)
        if (!control->widget()->isHidden()) {
            control->widget()->hide();
            hidden.push_back(control->widget());
        }
    painter.save();
    // Qt's styles draw button bevels through a pixmap cache under a plain translation or
    // scale, which would print them as blurred bitmaps; a shear too small to see keeps them
    // vectors.
    painter.shear(0, 1e-9);
    window.widget()->render(&painter, QPoint(), QRegion(),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.restore();
    for (QWidget* widget : hidden)
        widget->show();
}

} // namespace forms
