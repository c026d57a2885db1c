// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window painted for print: onto any painter (a PDF page's), its text and lines kept as
// vectors, without the window frame.

#include "forms/controls.h"

#include <QSize>

#include <initializer_list>

class QPainter;

namespace forms {

// The client area's size in pixels.
QSize clientSize(const Window& window);

// Paints window's client area at painter's origin, one unit a pixel under its transform.
// The controls in leftOut are not painted, so that the caller can draw their pictures at the
// resolution it prints at. Controls that reach past the window's bottom edge are painted
// whole: a clip on painter would make Qt leave out controls inside the window too.
void paintWindow(const Window& window, QPainter& painter,
                 std::initializer_list<const Control*> leftOut);

} // namespace forms
