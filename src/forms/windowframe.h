// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own title bar, for a Wayland compositor that draws none: a top-level frame
// with the window's icon, its caption and a close box above the window itself. Nothing in it
// maximizes, minimizes or resizes; a drag on it moves the window.

#include <memory>

class QWidget;

namespace forms {

// Takes client, a top-level window of fixed size, into a new frame that is its top-level
// window from then on; the frame follows the client's caption and icon, and a close request
// to the frame is the client's. The frame is as wide as the client and a title bar higher.
std::unique_ptr<QWidget> frameWindow(QWidget* client);

} // namespace forms
