// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib: the first frame, its LZW rows scaled as they are decoded, interlaced
// or not, on a transparent screen.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <gif_lib.h>
#include <memory>
#include <vector>

namespace picture {

namespace {

// giflib's read callback; UserData is the device that open() passed to DGifOpen. A read error
// becomes 0 bytes, which giflib sees as a short read and reports as a failure.
int readFromDevice(GifFileType* gif, GifByteType* into, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    const qint64 got = device->read(reinterpret_cast<char*>(into), length);
    return got < 0 ? 0 : static_cast<int>(got);
}

// unique_ptr skips the deleter for a null pointer, so a failed open needs no special case. The
// device itself stays open.
struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, CloseGif>;

// DGifOpen reads the signature and the screen descriptor at once, so SWidth and SHeight are set on
// return, and the device has moved past them.
Gif open(QIODevice& file) {
    int error = 0;
    return Gif(DGifOpen(&file, &readFromDevice, &error));
}

bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(6);
    return start == "GIF87a" || start == "GIF89a";
}

std::optional<StoredPicture> header(QIODevice& file) {
    const Gif gif = open(file);
    if (!gif)
        return std::nullopt;
    return StoredPicture{QSize(gif->SWidth, gif->SHeight), 1};
}

// Where the i-th row of an interlaced image goes: every 8th row from 0, every 8th from 4,
// every 4th from 2, then every 2nd from 1.
int interlacedRow(int i, int height) {
    // For height 10 the first three passes have 2, 1 and 2 rows, so the rows arrive as 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9. Row i = 4 becomes 2, then 1 after the subtractions, and lands on 2 + 1 * 4
    // = 6.
    const int pass1 = (height + 7) / 8;
    const int pass2 = (height + 3) / 8;
    const int pass3 = (height + 1) / 4;
    if (i < pass1)
        return i * 8;
    i -= pass1;
    if (i < pass2)
        return 4 + i * 8;
    i -= pass2;
    if (i < pass3)
        return 2 + i * 4;
    return 1 + (i - pass3) * 2;
}

DecodeResult decode(QIODevice& file, QSize size) {
    const Gif gif = open(file);
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0)
        return {};
    // The transparent index comes from a graphics control extension ahead of the image, so the
    // loop reads records up to the first image descriptor and keeps the latest value.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return {};
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return {};
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control{};
                // block[0] is the length of the sub-block; its data starts one byte later.
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // Every sub-block must be read out, or the next record type would be taken from the
            // middle of the extension.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return {};
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) // the trailer, before any image
            return {};
        break;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return {};
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour map takes precedence over the screen's.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    // The frame has a size of its own, which the header's check of the screen does not cover, and
    // the line buffers below are sized by it.
    if (!map || frame.Width <= 0 || frame.Height <= 0 ||
        beyondAllocationLimit(QSize(frame.Width, frame.Height)))
        return {};
    // A full 256 entries, so that any byte from the LZW data is a valid index; those past the
    // map's end come out black.
    std::vector<QRgb> colours(256, qRgb(0, 0, 0));
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
        colours[static_cast<size_t>(i)] =
            qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    // This comes after the map is copied, which would otherwise overwrite the transparent entry.
    if (transparent >= 0 && transparent < 256)
        colours[static_cast<size_t>(transparent)] = 0;
    const QSize screen(gif->SWidth, gif->SHeight);
    // Opaque only if no index is transparent and the frame covers the whole screen: a frame 90
    // wide on a screen of 100 leaves columns that no row fills.
    const bool opaque = transparent == NO_TRANSPARENT_COLOR && frame.Left == 0 && frame.Top == 0 &&
                        frame.Width >= screen.width() && frame.Height >= screen.height();
    RowScaler scaler(screen, size, false, opaque);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    std::vector<QRgb> row(static_cast<size_t>(frame.Width));
    for (int i = 0; i < frame.Height; ++i) {
        // giflib reports a file cut short, or LZW data that ends too soon, here.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            return {};
        for (size_t x = 0; x < line.size(); ++x)
            row[x] = colours[line[x]];
        // Rows come in file order; y is the row within the frame, and Top and Left move it to its
        // place on the screen.
        const int y = frame.Interlace ? interlacedRow(i, frame.Height) : i;
        scaler.addRow(frame.Top + y, frame.Left, row.data(), frame.Width);
    }
    return {Decoded::Done, scaler.result()};
}

} // namespace

// The extern declaration in decoders.h gives this const external linkage, which the table in
// decoders.cpp needs to point at it.
const OwnDecoder gifDecoder{"GIF", &recognises, &header, &decode};

} // namespace picture
