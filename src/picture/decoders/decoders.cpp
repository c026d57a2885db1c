// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/decoders.h"

#include <QIODevice>
#include <QImageReader>
#include <QTransform>

namespace picture {

bool beyondAllocationLimit(QSize size) {
    const qint64 limit = QImageReader::allocationLimit();
    // Four bytes a pixel, as Qt counts; the pixels alone fit in 64 bits.
    return limit > 0 && qint64(size.width()) * size.height() > limit * 1024 * 1024 / 4;
}

const OwnDecoder* ownDecoderFor(QIODevice& file) {
    const QByteArray start = file.peek(12);
    if (start.startsWith("BM"))
        return &bmpDecoder;
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return &gifDecoder;
    if (start.startsWith(QByteArrayView("II*\0", 4)) ||
        start.startsWith(QByteArrayView("MM\0*", 4)) ||
        start.startsWith(QByteArrayView("II+\0", 4)) ||
        start.startsWith(QByteArrayView("MM\0+", 4)))
        return &tiffDecoder;
    if (start.startsWith("RIFF") && start.mid(8, 4) == "WEBP")
        return &webpDecoder;
    // The binary kinds of PBM, PGM and PPM; the text kinds are left to Qt's plugin.
    if (start.size() >= 3 && start[0] == 'P' && start[1] >= '4' && start[1] <= '6' &&
        QByteArrayView(" \t\n\r#").contains(start[2]))
        return &pnmDecoder;
    if (start.startsWith("\x89PNG\r\n\x1a\n")) {
        const QByteArray header = file.peek(29);
        return header.size() == 29 && header[28] == 1 ? &pngDecoder : nullptr;
    }
    return nullptr;
}

int exifOrientation(const QByteArray& block) {
    const QByteArray exif = block.startsWith(QByteArrayView("Exif\0\0", 6)) ? block.mid(6) : block;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return 1;
    const auto at = [&](qsizetype offset, int bytes) -> qint64 {
        if (offset < 0 || offset + bytes > exif.size())
            return -1;
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte =
                static_cast<unsigned char>(exif[offset + (little ? bytes - 1 - i : i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const qint64 directory = at(4, 4);
    const qint64 entries = at(directory, 2);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        if (at(entry, 2) == 0x0112 && at(entry + 2, 2) == 3) {
            const qint64 value = at(entry + 8, 2);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
        if (at(entry, 2) < 0)
            break;
    }
    return 1;
}

QImage upright(const QImage& image, int orientation) {
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(quarter).mirrored(true, false);
    case 6:
        return image.transformed(quarter);
    case 7:
        return image.transformed(quarter).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace picture
