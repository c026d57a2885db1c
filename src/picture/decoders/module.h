// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the picture loader asks of the own decoders, a module of their own: their libraries
// (libtiff, libwebp, giflib, libpng) are loaded with it, at the first picture, and not at
// start-up.

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace picture {

enum class Decoded {
    Done,       // the header or the image is there
    Broken,     // the file is not sound: cut short, spoiled, or of no size
    NotHandled, // a format or a variant of one left to Qt's plugins
};

struct OwnHeader {
    Decoded status = Decoded::NotHandled;
    QSize size; // upright
    QString reason; // why it is broken, for the checker's warning
};

struct OwnImage {
    Decoded status = Decoded::NotHandled;
    QImage image;
};

struct DecoderModule {
    // The header of the file at the device's start; the device is left at its start.
    OwnHeader (*header)(QIODevice& file);
    // The pixels at size, upright, from the device at its start. After NotHandled the device
    // is anywhere.
    OwnImage (*decode)(QIODevice& file, QSize size);
};

// The module, loaded on the first call; a platform::Failure when it cannot be.
const DecoderModule& decoderModule();

} // namespace picture

// The one symbol the module exports.
extern "C" const picture::DecoderModule mctest_decoder_module;
