// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a picture file holds all the pixel data its header promises, for the formats whose
// Qt reader hands over an image for a file cut short, its missing part filled in; a question
// then shows a broken picture where it should show none.

class QIODevice;

namespace picture {

// An XBM has as many values between its braces as its width and height ask for, and the
// closing brace.
bool xbmComplete(QIODevice& device);

// Every chunk of a PNG lies within the file. libpng takes a chunk's length as it stands and
// allocates it before reading: a text chunk of 218 bytes that claims 1.8 GB costs 1.8 GB.
// Those before the pixels are what a reader takes in with the header, each as long as it
// claims.
enum class PngChunks { All, BeforePixels };
bool pngChunksWithinFile(QIODevice& device, PngChunks which = PngChunks::All);

} // namespace picture
