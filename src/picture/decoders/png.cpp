// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng, for the variants Qt's plugin does not read as it should: interlaced
// ones, each of the seven passes' rows going to its own pixels of the shown image as it is
// read, so that the whole image is never put together; and 16-bit RGB with a transparent
// colour, whose channels Qt 6.4's plugin mixes up into stripes. Qt's plugin reads the others
// row by row already, and keeps them.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <csetjmp>
#include <png.h>
#include <vector>

namespace picture {

namespace {

// Whether a tRNS chunk comes before the pixels; the device is left at its start.
bool transparentColour(QIODevice& file) {
    qint64 at = 8;
    bool found = false;
    for (;;) {
        if (!file.seek(at))
            break;
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const QByteArray type = head.mid(4, 4);
        if (type == "tRNS")
            found = true;
        if (found || type == "IDAT" || type == "IEND")
            break;
        at += 12 + qint64(bigEndianAt(head, 0, 4));
    }
    return file.seek(0) && found;
}

bool recognises(QIODevice& file) {
    const QByteArray header = file.peek(29);
    if (header.size() < 29 || !header.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    if (header[28] == 1)
        return true;
    return header[24] == 16 && header[25] == 2 && transparentColour(file);
}

std::optional<StoredPicture> header(QIODevice& file) {
    if (!pngWithinFile(file, PngPart::Header))
        return std::nullopt;
    const QByteArray start = file.read(33);
    if (start.size() < 33 || start.mid(12, 4) != "IHDR")
        return std::nullopt;
    const std::uint32_t width = bigEndianAt(start, 16, 4);
    const std::uint32_t height = bigEndianAt(start, 20, 4);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return StoredPicture{QSize(int(width), int(height)), 1};
}

void readFromDevice(png_structp png, png_bytep into, size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(into), qint64(length)) != qint64(length))
        png_error(png, "the file ends too soon");
}

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignore);
        if (png)
            info = png_create_info_struct(png);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Everything that lives across libpng's long jump is made before it, in decode.
struct Work {
    std::vector<png_byte> line;
    std::vector<QRgb> row;
};

// The passes into scaler; false when libpng found a fault.
bool readPasses(Reader& reader, QIODevice& file, QSize size, Work& work,
                std::optional<RowScaler>& scaler) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &file, &readFromDevice);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Every kind of pixel as 8-bit RGBA, 16-bit levels rounded as Qt's plugin rounds them.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || transparency;
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    work.line.resize(size_t(width) * 4);
    work.row.resize(size_t(width));
    scaler.emplace(QSize(int(width), int(height)), size, false, !alpha);
    // Without libpng's interlace handling each pass comes as an image of its own; stored
    // rows come as one pass of every pixel.
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    for (int pass = 0; pass < (interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1); ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, work.line.data(), nullptr);
            const png_byte* in = work.line.data();
            for (png_uint_32 i = 0; i < columns; ++i, in += 4)
                work.row[i] = qRgba(in[0], in[1], in[2], in[3]);
            if (!interlaced)
                scaler->addRow(int(r), 0, work.row.data(), int(columns));
            else
                scaler->addRow(int(PNG_ROW_FROM_PASS_ROW(r, pass)),
                               int(PNG_COL_FROM_PASS_COL(0, pass)), work.row.data(), int(columns),
                               1 << PNG_PASS_COL_SHIFT(pass));
        }
    }
    return true;
}

DecodeResult decode(QIODevice& file, QSize size) {
    if (!pngWithinFile(file, PngPart::Header))
        return {};
    Reader reader;
    if (!reader.info)
        return {};
    Work work;
    std::optional<RowScaler> scaler;
    if (!readPasses(reader, file, size, work, scaler) || !scaler)
        return {};
    return {Decoded::Done, scaler->result()};
}

} // namespace

bool pngWithinFile(QIODevice& file, PngPart part) {
    const qint64 size = file.size();
    bool within = false;
    for (qint64 at = 8; at + 12 <= size;) {
        if (!file.seek(at))
            break;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            break;
        if (part == PngPart::Header && head.mid(4) == "IDAT") {
            within = true;
            break;
        }
        at += 12 + qint64(bigEndianAt(head, 0, 4));
        if (at > size)
            break;
        if (head.mid(4) == "IEND") {
            within = true;
            break;
        }
    }
    return file.seek(0) && within;
}

const OwnDecoder pngDecoder{"PNG", &recognises, &header, &decode};

} // namespace picture
