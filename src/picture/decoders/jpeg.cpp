// SPDX-License-Identifier: GPL-3.0-or-later
// What decoding a JPEG costs, from its headers. Qt's reader decodes JPEG into the shown size,
// but libjpeg holds every DCT coefficient of a progressive JPEG, or of one whose components
// come in scans of their own, before the first row: two bytes a coefficient, whatever the
// shown size. Qt's allocation limit sees only the image.
#include "picture/decoders/decoders.h"

#include <QIODevice>

#include <vector>

namespace picture {

namespace {

struct Component {
    int horizontal = 1;
    int vertical = 1;
};

struct Frame {
    QSize size;
    bool progressive = false;
    std::vector<Component> components;
    bool multiScan = false;
};

qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

// The frame header and the first scan's; nothing when the file is no JPEG or ends before them.
std::optional<Frame> readFrame(QIODevice& file) {
    if (file.read(2) != QByteArrayView("\xff\xd8", 2))
        return std::nullopt;
    std::optional<Frame> frame;
    for (;;) {
        char c = 0;
        if (!file.getChar(&c))
            return std::nullopt;
        if (static_cast<unsigned char>(c) != 0xff)
            continue; // not a marker: let libjpeg judge the file
        do
            if (!file.getChar(&c))
                return std::nullopt;
        while (static_cast<unsigned char>(c) == 0xff);
        const int marker = static_cast<unsigned char>(c);
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue; // no length
        const QByteArray length = file.read(2);
        if (length.size() != 2)
            return std::nullopt;
        // A length of 0 or 1 is no segment: taken as unsigned it would ask for 4 GiB.
        const qint64 size = qint64(bigEndianAt(length, 0, 2)) - 2;
        if (size < 0)
            return std::nullopt;
        const QByteArray segment = file.read(size);
        if (segment.size() != size)
            return std::nullopt;
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame && !frame) {
            if (size < 6)
                return std::nullopt;
            Frame f;
            f.size = QSize(int(bigEndianAt(segment, 3, 2)), int(bigEndianAt(segment, 1, 2)));
            f.progressive = (marker & 0x03) == 0x02;
            const int count = static_cast<unsigned char>(segment[5]);
            if (size < 6 + 3 * count)
                return std::nullopt;
            for (int i = 0; i < count; ++i) {
                const int factors = static_cast<unsigned char>(segment[6 + 3 * i + 1]);
                f.components.push_back({std::max(1, factors >> 4), std::max(1, factors & 15)});
            }
            frame = f;
        } else if (marker == 0xda) {
            if (!frame || size < 1)
                return std::nullopt;
            frame->multiScan =
                frame->progressive ||
                size_t(static_cast<unsigned char>(segment[0])) < frame->components.size();
            return frame;
        }
    }
}

} // namespace

std::optional<QString> jpegRefusal(QIODevice& file) {
    if (file.peek(3) != QByteArrayView("\xff\xd8\xff", 3))
        return std::nullopt;
    const std::optional<Frame> frame = readFrame(file);
    file.seek(0);
    if (!frame || !frame->multiScan || frame->components.empty())
        return std::nullopt;
    int most = 1;
    int mostVertical = 1;
    for (const Component& c : frame->components) {
        most = std::max(most, c.horizontal);
        mostVertical = std::max(mostVertical, c.vertical);
    }
    // As libjpeg sizes its whole-image coefficient buffer: each component's blocks, rounded
    // up to whole groups of its sampling factors, 64 coefficients of 2 bytes a block.
    qint64 bytes = 0;
    for (const Component& c : frame->components) {
        const qint64 columns =
            ceilDiv(ceilDiv(qint64(frame->size.width()) * c.horizontal, most), 8);
        const qint64 rows =
            ceilDiv(ceilDiv(qint64(frame->size.height()) * c.vertical, mostVertical), 8);
        bytes += ceilDiv(columns, c.horizontal) * c.horizontal * ceilDiv(rows, c.vertical) *
                 c.vertical * 64 * 2;
    }
    if (bytes <= allocationLimitBytes())
        return std::nullopt;
    return QStringLiteral("картинка JPEG %1×%2 в несколько проходов слишком велика: её декодер "
                          "занял бы %3 МиБ")
        .arg(frame->size.width())
        .arg(frame->size.height())
        .arg(ceilDiv(bytes, 1024 * 1024));
}

} // namespace picture
