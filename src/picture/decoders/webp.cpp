// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp's incremental decoder, which scales as it decodes straight into the
// shown image: a lossy picture never exists at full size, a lossless one only in libwebp's
// own ARGB buffer. An animation shows its first frame; an EXIF block turns the picture.
#include "picture/decoders/decoders.h"

#include <QIODevice>
#include <QPainter>

#include <cmath>
#include <memory>
#include <webp/decode.h>

namespace picture {

namespace {

// Where the picture's data lies in the file, from its chunks' headers alone.
struct Layout {
    QSize canvas;
    int orientation = 1;
    qint64 dataAt = 0; // the bitstream libwebp is given: the whole file, or the first frame's
    qint64 dataEnd = 0;
    QRect frame; // where that frame goes on the canvas
    bool animated = false;
};

std::optional<Layout> readLayout(QIODevice& file) {
    const QByteArray riff = file.read(12 + 8);
    if (riff.size() < 20 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WEBP")
        return std::nullopt;
    const qint64 end = 8 + qint64(littleEndianAt(riff, 4, 4));
    // The file must hold all the RIFF header promises: less is a file cut short.
    if (end > file.size() || end < 20)
        return std::nullopt;
    Layout layout;
    layout.dataEnd = end;
    if (riff.mid(12, 4) != "VP8X") {
        // A simple file: its one bitstream's header gives the size.
        const QByteArray start = riff + file.read(64);
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(start.constData()),
                            static_cast<size_t>(start.size()), &features) != VP8_STATUS_OK)
            return std::nullopt;
        layout.canvas = QSize(features.width, features.height);
        layout.frame = QRect(QPoint(0, 0), layout.canvas);
        return layout;
    }
    const QByteArray extended = file.read(10);
    if (extended.size() < 10)
        return std::nullopt;
    layout.animated = (extended[0] & 0x02) != 0;
    layout.canvas = QSize(int(littleEndianAt(extended, 4, 3)) + 1, int(littleEndianAt(extended, 7, 3)) + 1);
    layout.frame = QRect(QPoint(0, 0), layout.canvas);
    bool haveFrame = !layout.animated;
    for (qint64 at = 12 + 8 + qint64(littleEndianAt(riff, 16, 4) + (littleEndianAt(riff, 16, 4) & 1)); at + 8 <= end;) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return std::nullopt;
        const qint64 size = littleEndianAt(chunk, 4, 4);
        if (at + 8 + size > end)
            return std::nullopt;
        if (chunk.startsWith("EXIF"))
            layout.orientation = exifOrientation(file.read(std::min<qint64>(size, 1 << 16)));
        if (chunk.startsWith("ANMF") && !haveFrame && size >= 16) {
            const QByteArray place = file.read(16);
            if (place.size() < 16)
                return std::nullopt;
            layout.frame = QRect(2 * int(littleEndianAt(place, 0, 3)), 2 * int(littleEndianAt(place, 3, 3)),
                                 int(littleEndianAt(place, 6, 3)) + 1, int(littleEndianAt(place, 9, 3)) + 1);
            layout.dataAt = at + 8 + 16;
            layout.dataEnd = at + 8 + size;
            haveFrame = true;
        }
        at += 8 + size + (size & 1);
    }
    // A frame must lie on the canvas.
    if (!haveFrame || !QRect(QPoint(0, 0), layout.canvas).contains(layout.frame))
        return std::nullopt;
    return layout;
}

bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(12);
    return start.startsWith("RIFF") && start.mid(8, 4) == "WEBP";
}

std::optional<StoredPicture> header(QIODevice& file) {
    const auto layout = readLayout(file);
    if (!layout || layout->canvas.isEmpty())
        return std::nullopt;
    return StoredPicture{layout->canvas, layout->orientation};
}

struct DeleteDecoder {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// The bytes from..to of the file decoded at size; a null image when they are not sound.
QImage decodeBitstream(QIODevice& file, qint64 from, qint64 to, QSize size) {
    if (!file.seek(from))
        return {};
    QByteArray chunk = file.read(std::min<qint64>(to - from, 4096));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    // The features come from the bitstream itself; a frame's may differ from the canvas'.
    const VP8StatusCode probed =
        WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                        static_cast<size_t>(chunk.size()), &config.input);
    if ((probed != VP8_STATUS_OK && probed != VP8_STATUS_NOT_ENOUGH_DATA) ||
        beyondAllocationLimit(QSize(config.input.width, config.input.height)))
        return {};
    const bool alpha = probed != VP8_STATUS_OK || config.input.has_alpha;
    QImage image(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    config.output.colorspace =
        alpha ? (little ? MODE_bgrA : MODE_Argb) : (little ? MODE_BGRA : MODE_ARGB);
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<size_t>(image.sizeInBytes());
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    if (config.input.format == 2) {
        // Lossless: libwebp keeps every byte it is given and the whole ARGB image whichever
        // way it is fed; fed in pieces it copies what it has at every piece.
        chunk += file.read(to - from - chunk.size());
        if (chunk.size() != to - from)
            return {};
        return WebPDecode(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                          static_cast<size_t>(chunk.size()), &config) == VP8_STATUS_OK
                   ? image
                   : QImage();
    }
    const std::unique_ptr<WebPIDecoder, DeleteDecoder> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        return {};
    qint64 at = from + chunk.size();
    for (;;) {
        const VP8StatusCode status =
            WebPIAppend(decoder.get(), reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                        static_cast<size_t>(chunk.size()));
        if (status == VP8_STATUS_OK)
            return image;
        // Suspended wants more; at the end of the data that is a file cut short.
        if (status != VP8_STATUS_SUSPENDED || at >= to)
            return {};
        chunk = file.read(std::min<qint64>(to - at, 1 << 16));
        if (chunk.isEmpty())
            return {};
        at += chunk.size();
    }
}

DecodeResult decode(QIODevice& file, QSize size) {
    const auto layout = readLayout(file);
    if (!layout || layout->canvas.isEmpty())
        return {};
    if (!layout->animated) {
        QImage image = decodeBitstream(file, layout->dataAt, layout->dataEnd, size);
        return image.isNull() ? DecodeResult{} : DecodeResult{Decoded::Done, image};
    }
    // The first frame, scaled as the canvas is, on a transparent canvas.
    const double sx = double(size.width()) / layout->canvas.width();
    const double sy = double(size.height()) / layout->canvas.height();
    const QRect frame = layout->frame;
    const QPoint place(int(std::lround(frame.x() * sx)), int(std::lround(frame.y() * sy)));
    const QSize frameSize(std::max(1, int(std::lround(frame.width() * sx))),
                          std::max(1, int(std::lround(frame.height() * sy))));
    const QImage pixels = decodeBitstream(file, layout->dataAt, layout->dataEnd, frameSize);
    if (pixels.isNull())
        return {};
    if (place.isNull() && frameSize == size)
        return {Decoded::Done, pixels};
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(place, pixels);
    painter.end();
    return {Decoded::Done, canvas};
}

} // namespace

const OwnDecoder webpDecoder{"WebP", &recognises, &header, &decode};

} // namespace picture
