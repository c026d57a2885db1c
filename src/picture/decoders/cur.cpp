// SPDX-License-Identifier: GPL-3.0-or-later
// Cursors (CUR): an icon file whose type field says 2 and whose entries carry a hotspot where
// an icon's carry colour counts. Qt's icon reader refuses the type, so it is handed the same
// bytes as an icon's; the hotspot is of no use to a picture.
#include "picture/decoders/decoders.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>

namespace picture {

namespace {

bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(6);
    return start.size() == 6 && start.startsWith(QByteArrayView("\0\0\2\0", 4)) &&
           (start[4] != 0 || start[5] != 0);
}

// The file as an icon's bytes; nothing when it is longer than any cursor.
std::optional<QByteArray> asIcon(QIODevice& file) {
    const qint64 limit = std::min(allocationLimitBytes() / 4, qint64(1) << 26);
    QByteArray bytes = readUpTo(file, limit + 1);
    if (bytes.size() > limit || bytes.size() < 6)
        return std::nullopt;
    bytes[2] = 1;
    return bytes;
}

std::optional<StoredPicture> header(QIODevice& file) {
    auto bytes = asIcon(file);
    if (!bytes)
        return std::nullopt;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return StoredPicture{size, 1};
}

DecodeResult decode(QIODevice& file, QSize size) {
    auto bytes = asIcon(file);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // As the loader scales what Qt's readers give at their own size.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {Decoded::Done, std::move(image)};
}

} // namespace

const OwnDecoder curDecoder{"CUR", &recognises, &header, &decode};

} // namespace picture
