// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff: the first page, a row at a time where its samples are plain 8-bit
// grey or RGB, else a strip or a tile at a time in libtiff's RGBA.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <cstdarg>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace picture {

namespace {

// A tile larger than this is left to Qt's plugin.
constexpr qint64 tileBytes = 16 << 20;

struct Source {
    QIODevice* device;
};

tmsize_t readProc(thandle_t handle, void* into, tmsize_t size) {
    const qint64 got = static_cast<Source*>(handle)->device->read(static_cast<char*>(into), size);
    return got < 0 ? 0 : static_cast<tmsize_t>(got);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    QIODevice* device = static_cast<Source*>(handle)->device;
    qint64 to = static_cast<qint64>(offset);
    if (whence == SEEK_CUR)
        to += device->pos();
    else if (whence == SEEK_END)
        to += device->size();
    // Seeking past the end is allowed; reading there gets nothing.
    if (to < 0 || !device->seek(std::min(to, device->size())))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(to);
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) {
    return static_cast<toff_t>(static_cast<Source*>(handle)->device->size());
}
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// libtiff reports some faults it reads past (a tile's byte count too large, say), as Qt's
// plugin does; a fault that spoils the pixels fails the read that meets it.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, CloseTiff>;

Tiff open(Source& source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &quiet, nullptr);
    // "m": no memory mapping, the file is read through the device.
    Tiff tiff(TIFFClientOpenExt("picture", "rm", &source, &readProc, &writeProc, &seekProc,
                                &closeProc, &sizeProc, &mapProc, &unmapProc, options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

std::optional<StoredPicture> readHeader(TIFF* tiff) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
        width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    return StoredPicture{QSize(static_cast<int>(width), static_cast<int>(height)),
                         orientation >= 1 && orientation <= 8 ? orientation : 1};
}

bool recognises(QIODevice& file) {
    // Classic TIFF and BigTIFF, in either byte order.
    const QByteArray start = file.peek(4);
    return start == QByteArrayView("II*\0", 4) || start == QByteArrayView("MM\0*", 4) ||
           start == QByteArrayView("II+\0", 4) || start == QByteArrayView("MM\0+", 4);
}

std::optional<StoredPicture> header(QIODevice& file) {
    Source source{&file};
    const Tiff tiff = open(source);
    if (!tiff)
        return std::nullopt;
    return readHeader(tiff.get());
}

// libtiff's RGBA pixel, its alpha premultiplied, as ours.
QRgb fromAbgr(std::uint32_t abgr) {
    return qRgba(static_cast<int>(TIFFGetR(abgr)), static_cast<int>(TIFFGetG(abgr)),
                 static_cast<int>(TIFFGetB(abgr)), static_cast<int>(TIFFGetA(abgr)));
}

// A raster of libtiff's RGBA, rows top-down: image row `top + i` at row i.
void addRaster(RowScaler& scaler, const std::vector<std::uint32_t>& raster, int top, int left,
               int width, int rows) {
    std::vector<QRgb> row(static_cast<size_t>(width));
    for (int i = 0; i < rows; ++i) {
        const std::uint32_t* in = raster.data() + static_cast<size_t>(i) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = fromAbgr(in[x]);
        scaler.addRow(top + i, left, row.data(), width);
    }
}

struct EndRgba {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// The sample layouts read a row at a time: 8 bits a sample, grey or RGB, with or without
// alpha, interleaved, not subsampled.
bool readsByScanline(TIFF* tiff, std::uint16_t& photometric, std::uint16_t& samples,
                     std::uint16_t& extra) {
    std::uint16_t bits = 0;
    std::uint16_t planar = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    extra = 0;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0 &&
        extraTypes[0] == EXTRASAMPLE_UNSPECIFIED)
        return false; // libtiff decides what an unnamed extra sample means
    const std::uint16_t colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    return bits == 8 && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
           (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK ||
            photometric == PHOTOMETRIC_MINISWHITE) &&
           (samples == colours || (samples == colours + 1 && extra == 1));
}

bool readScanlines(TIFF* tiff, QSize stored, RowScaler& scaler, std::uint16_t photometric,
                   std::uint16_t samples, bool associated) {
    std::vector<unsigned char> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    if (line.size() < static_cast<size_t>(stored.width()) * samples)
        return false;
    std::vector<QRgb> row(static_cast<size_t>(stored.width()));
    const bool rgb = photometric == PHOTOMETRIC_RGB;
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    const bool alpha = samples == (rgb ? 4 : 2);
    for (int y = 0; y < stored.height(); ++y) {
        if (TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return false;
        const unsigned char* in = line.data();
        if (rgb && !alpha) {
            for (int x = 0; x < stored.width(); ++x, in += samples)
                row[static_cast<size_t>(x)] = qRgb(in[0], in[1], in[2]);
        } else {
            for (int x = 0; x < stored.width(); ++x, in += samples) {
                const int a = alpha ? in[samples - 1] : 255;
                int r = in[0];
                int g = rgb ? in[1] : r;
                int b = rgb ? in[2] : r;
                if (invert) {
                    r = 255 - r;
                    g = 255 - g;
                    b = 255 - b;
                }
                row[static_cast<size_t>(x)] =
                    associated ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a)
                               : qPremultiply(qRgba(r, g, b, a));
            }
        }
        scaler.addRow(y, 0, row.data(), stored.width());
    }
    return true;
}

DecodeResult decode(QIODevice& file, QSize size) {
    Source source{&file};
    const Tiff tiff = open(source);
    if (!tiff)
        return {};
    const auto picture = readHeader(tiff.get());
    if (!picture)
        return {};
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), message))
        return {Decoded::NotHandled, {}}; // Qt's plugin reads some that libtiff's RGBA does not
    const int width = picture->size.width();
    const int height = picture->size.height();
    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    const bool hasAlpha =
        TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
    const bool associated = hasAlpha && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    RowScaler scaler(picture->size, size, true, !hasAlpha);

    // libtiff's RGBA reader asked for the file's own orientation turns nothing: the rows
    // come as stored, and the small image is turned afterwards.
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageBegin(&rgba, tiff.get(), 1, message))
        return {};
    const std::unique_ptr<TIFFRGBAImage, EndRgba> ending(&rgba);
    rgba.req_orientation = rgba.orientation;
    // width x rows of the image from (left, top).
    const auto piece = [&](std::vector<std::uint32_t>& raster, int left, int top, int pieceWidth,
                           int rows) {
        rgba.col_offset = left;
        rgba.row_offset = top;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), std::uint32_t(pieceWidth), std::uint32_t(rows)))
            return false;
        addRaster(scaler, raster, top, left, pieceWidth, rows);
        return true;
    };

    if (TIFFIsTiled(tiff.get())) {
        std::uint32_t tileWidth = 0;
        std::uint32_t tileHeight = 0;
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight);
        std::uint16_t bits = 0;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
        // libtiff 4.5 reads tiles of deeper samples in RGBA only from a mapped file.
        if (tileWidth == 0 || tileHeight == 0 || qint64(tileWidth) * tileHeight * 4 > tileBytes ||
            bits != 8)
            return {Decoded::NotHandled, {}};
        std::vector<std::uint32_t> raster(size_t(tileWidth) * tileHeight);
        for (int top = 0; top < height; top += int(tileHeight))
            for (int left = 0; left < width; left += int(tileWidth))
                if (!piece(raster, left, top, std::min(int(tileWidth), width - left),
                           std::min(int(tileHeight), height - top)))
                    return {};
        return {Decoded::Done, scaler.result()};
    }

    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::uint32_t(height));
    std::uint16_t photometric = 0;
    std::uint16_t samples = 0;
    if (readsByScanline(tiff.get(), photometric, samples, extra)) {
        if (!readScanlines(tiff.get(), picture->size, scaler, photometric, samples, associated))
            return {};
        return {Decoded::Done, scaler.result()};
    }
    // Otherwise a strip at a time: a large strip of another layout costs its own size, and
    // libtiff holds the strip as stored beside it (65280 samples a pixel make 9x1792 pixels
    // 2 GiB): more than the loader's limit is not decoded.
    if (TIFFStripSize64(tiff.get()) > std::uint64_t(allocationLimitBytes()) ||
        qint64(width) * rowsPerStrip * 4 > allocationLimitBytes())
        return {};
    std::vector<std::uint32_t> raster(size_t(width) * rowsPerStrip);
    for (int top = 0; top < height; top += int(rowsPerStrip))
        if (!piece(raster, 0, top, width, std::min(int(rowsPerStrip), height - top)))
            return {};
    return {Decoded::Done, scaler.result()};
}

} // namespace

const OwnDecoder tiffDecoder{"TIFF", &recognises, &header, &decode};

} // namespace picture
