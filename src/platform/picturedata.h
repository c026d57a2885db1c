// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a picture file holds all the pixel data its header promises. Some of Qt's decoders
// hand over an image for a file cut short, its missing part filled in; a question then shows
// a broken picture where it should show none.

class QIODevice;

namespace platform {

// The first frame of a GIF: every block up to the end of its image data is there.
bool gifFirstFrameComplete(QIODevice& device);

// A BMP is at least as long as its pixel rows, as its header gives them.
bool bmpComplete(QIODevice& device);

} // namespace platform
