// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the picture loader asks of the own decoders, a module of their own: their libraries
// (libtiff, libwebp, libpng) are loaded with it, at the first picture, and not at
// start-up.

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <limits>

class QIODevice;
class QPainter;
class QRectF;

namespace picture {

enum class Decoded {
    Done,       // the header or the image is there
    Broken,     // the file is not sound: cut short, spoiled, or of no size
    NotHandled, // a format or a variant of one left to Qt's plugins
};

struct OwnHeader {
    Decoded status = Decoded::NotHandled;
    QSize size;     // upright
    QString reason; // why it is broken, for the checker's warning
};

struct OwnImage {
    Decoded status = Decoded::NotHandled;
    QImage image;
};

// The loader's limit, in bytes, on what decoding a picture may hold: Qt's allocation limit,
// which its readers apply to the image alone.
inline qint64 allocationLimitBytes() {
    const qint64 limit = QImageReader::allocationLimit();
    return limit > 0 ? limit * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

// Qt's readers refuse an image larger than their allocation limit; ours, which never hold it,
// and Qt's that decode straight into the shown size refuse the same (a picture, or a frame of
// one), so that none takes minutes to decode.
inline bool beyondAllocationLimit(QSize size) {
    // Four bytes a pixel, as Qt counts; the pixels alone fit in 64 bits.
    return qint64(size.width()) * size.height() > allocationLimitBytes() / 4;
}

// Why a picture of size is refused, for the checker's warning.
inline QString tooLarge(QSize size) {
    return QStringLiteral("картинка %1×%2 слишком велика").arg(size.width()).arg(size.height());
}

struct DecoderModule {
    // The header of the file at the device's start; the device is left at its start.
    OwnHeader (*header)(QIODevice& file);
    // The pixels at size, upright, from the device at its start. After NotHandled the device
    // is anywhere.
    OwnImage (*decode)(QIODevice& file, QSize size);
    // The picture drawn onto painter as vectors, in target and clipped to it, from the device
    // at its start: true where its format is drawn so (WMF, EMF) and it was; false otherwise,
    // with nothing drawn, and the device anywhere.
    bool (*draw)(QIODevice& file, QPainter& painter, const QRectF& target);
};

// The module, loaded on the first call; a platform::Failure when it cannot be.
const DecoderModule& decoderModule();

} // namespace picture

// The one symbol the module exports.
extern "C" const picture::DecoderModule mctest_decoder_module;
