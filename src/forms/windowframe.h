// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The top-level window on Wayland, around the program's window of fixed size. A compositor
// may insist on a size (a kiosk's or a tiling compositor's maximize, full screen), which a
// Wayland client must take exactly: the frame takes it, and the fixed window stays at its
// size in the middle. Where the compositor draws no title bar, the frame has the program's
// own above it, with the window's icon, its caption and a close box; nothing in it maximizes,
// minimizes or resizes, and a drag on it moves the window. Full screen has no title bar.

#include <memory>

class QWidget;

namespace forms {

// Takes client, a top-level window of fixed size, into a new frame that is its top-level
// window from then on; the frame follows the client's caption and icon, and a close request
// to the frame is the client's. Until the compositor sizes it, the frame is as large as the
// client, and a title bar higher when titleBar is true.
std::unique_ptr<QWidget> frameWindow(QWidget* client, bool titleBar);

} // namespace forms
