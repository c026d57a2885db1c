// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff: the first page, a row at a time where its samples are plain 8-bit
// grey or RGB; a strip or a tile at a time where they are deeper, floating point or in planes
// of grey, RGB, CMYK or CIE L*a*b*, reduced here to 8 bits; else in libtiff's RGBA.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace picture {

namespace {

// A tile of more than this in libtiff's RGBA is read as samples, or left to Qt's plugin.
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

// How a page is read: rows of 8-bit samples as they are, deeper or planar samples of the
// colour models below reduced here, the rest in libtiff's RGBA, or by Qt's plugin.
enum class Route { Scanlines, Samples, Rgba, Plugin };

struct Layout {
    Route route = Route::Rgba;
    QString refusal; // why a sound file is not shown
    std::uint16_t photometric = 0;
    std::uint16_t bits = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t samples = 0;
    bool planes = false; // each sample in a plane of its own
    int colours = 0;
    int alpha = -1; // the alpha sample, if any
    bool associated = false;
    bool tiled = false;
    std::uint32_t pieceWidth = 0;  // a tile's, or the picture's for strips
    std::uint32_t pieceHeight = 0; // a tile's, or the rows a strip
};

// The colour samples of the models reduced here; 0 for the others.
int coloursOf(std::uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_CIELAB:
        return 3;
    case PHOTOMETRIC_SEPARATED:
        return 4;
    default:
        return 0;
    }
}

// Why samples of bits in format, reduced here, cannot be shown; nothing when they can.
QString sampleRefusal(std::uint16_t bits, std::uint16_t format, std::uint16_t photometric) {
    switch (format) {
    case SAMPLEFORMAT_UINT:
        return {};
    case SAMPLEFORMAT_INT:
        // CIE L*a*b* has its a* and b* signed whatever the tag says.
        return photometric == PHOTOMETRIC_CIELAB
                   ? QString()
                   : QStringLiteral("TIFF со знаковыми целыми отсчётами не поддерживается");
    case SAMPLEFORMAT_IEEEFP:
        if (photometric == PHOTOMETRIC_CIELAB)
            return QStringLiteral("TIFF в CIE L*a*b* с дробными отсчётами не поддерживается");
        if (bits != 16 && bits != 32)
            return QStringLiteral("TIFF с %1-битными дробными отсчётами не поддерживается")
                .arg(bits);
        return {};
    default:
        return QStringLiteral("TIFF с комплексными или неопределёнными отсчётами не "
                              "поддерживается");
    }
}

Layout layoutOf(TIFF* tiff, QSize size) {
    Layout l;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric);
    l.planes = planar == PLANARCONFIG_SEPARATE;
    l.tiled = TIFFIsTiled(tiff);
    const auto refuse = [&](const QString& why) {
        l.refusal = why;
        return l;
    };
    if (!TIFFIsCODECConfigured(compression)) {
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        return refuse(
            QStringLiteral("TIFF со сжатием %1 не поддерживается")
                .arg(codec ? QString::fromLatin1(codec->name) : QString::number(compression)));
    }
    // libjpeg here reads 8-bit samples only.
    if ((compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) && l.bits != 8)
        return refuse(QStringLiteral("TIFF со сжатием JPEG и %1-битными отсчётами не "
                                     "поддерживается")
                          .arg(l.bits));
    if (l.bits == 0)
        return refuse(QStringLiteral("в TIFF у отсчётов нет ни одного бита"));
    if (l.bits > 32)
        return refuse(QStringLiteral("TIFF с %1-битными отсчётами не поддерживается").arg(l.bits));
    if (hasPhotometric && l.photometric == PHOTOMETRIC_SEPARATED) {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK)
            return refuse(QStringLiteral("TIFF с красками, кроме CMYK, не поддерживается"));
    }
    l.colours = hasPhotometric ? coloursOf(l.photometric) : 0;

    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    const bool named = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
    // Tiles that libtiff 4.5's RGBA does not read here (of fewer than 8 bits, which it reads
    // only from a mapped file) or would hold at too great a cost: Qt 6.4's plugin reads no
    // tiles at all.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    if (l.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    }
    const bool beyondRgba =
        l.tiled && (l.bits < 8 || std::uint64_t(tileWidth) * tileHeight * 4 > tileBytes);
    if (l.colours > 0 &&
        (l.bits > 8 || l.format == SAMPLEFORMAT_IEEEFP || l.photometric == PHOTOMETRIC_CIELAB ||
         (l.planes && l.bits == 8) || beyondRgba)) {
        if (const QString why = sampleRefusal(l.bits, l.format, l.photometric); !why.isEmpty())
            return refuse(why);
        if (l.samples < l.colours)
            return refuse(QStringLiteral("в TIFF на точку %1 отсчётов, меньше, чем у её цвета")
                              .arg(l.samples));
        if (named && l.samples > l.colours) {
            // An extra sample of no stated meaning is taken for alpha, as most programs do.
            l.alpha = l.colours;
            l.associated = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        l.route = Route::Samples;
    } else if (l.bits == 8 && l.format == SAMPLEFORMAT_UINT && !l.planes && !l.tiled &&
               l.colours > 0 && l.photometric != PHOTOMETRIC_SEPARATED &&
               // An extra sample of no stated meaning is left to libtiff's RGBA.
               !(named && extraTypes[0] == EXTRASAMPLE_UNSPECIFIED) &&
               (l.samples == l.colours || (l.samples == l.colours + 1 && named && extra == 1))) {
        l.route = Route::Scanlines;
        l.alpha = l.samples > l.colours ? l.colours : -1;
        l.associated = l.alpha >= 0 && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        return l;
    } else {
        char message[1024] = {};
        // Qt's plugin reads some that libtiff's RGBA does not.
        l.route = TIFFRGBAImageOK(tiff, message) ? Route::Rgba : Route::Plugin;
        l.associated = named && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        l.alpha = named ? 0 : -1;
    }

    // What a piece costs decoded: a tile or a strip, of each plane read.
    std::uint64_t pieceBytes = 0;
    if (l.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &l.pieceWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &l.pieceHeight);
        if (l.pieceWidth == 0 || l.pieceHeight == 0)
            return refuse(QStringLiteral("у плиток TIFF нулевой размер"));
        pieceBytes = TIFFTileSize64(tiff);
    } else {
        std::uint32_t rows = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        l.pieceWidth = std::uint32_t(size.width());
        l.pieceHeight = std::clamp<std::uint32_t>(rows, 1, std::uint32_t(size.height()));
        pieceBytes = TIFFStripSize64(tiff);
    }
    // More than the loader's limit is not decoded, and in bytes: a strip of 65280 samples a
    // pixel makes 9x1792 pixels 2 GiB.
    const std::uint64_t limit = std::uint64_t(allocationLimitBytes());
    const QString tooLarge =
        (l.tiled ? QStringLiteral("плитка TIFF") : QStringLiteral("полоса TIFF")) +
        (l.planes && l.route == Route::Samples ? QStringLiteral(" во всех её плоскостях")
                                               : QString()) +
        QStringLiteral(" больше %1 байт").arg(limit);
    if (l.route == Route::Samples) {
        const int read = l.colours + (l.alpha >= 0 ? 1 : 0);
        if (pieceBytes > limit / (l.planes ? std::uint64_t(read) : 1))
            return refuse(tooLarge);
    } else if (l.route == Route::Rgba) {
        // libtiff's RGBA holds the piece as stored and as its raster.
        const std::uint64_t raster = std::uint64_t(l.pieceWidth) * l.pieceHeight * 4;
        // libtiff 4.5 reads tiles of deeper samples in RGBA only from a mapped file.
        if (l.tiled && (raster > std::uint64_t(tileBytes) || l.bits != 8))
            l.route = Route::Plugin;
        else if (!l.tiled && (pieceBytes > limit || raster > limit))
            return refuse(tooLarge);
    }
    return l;
}

std::optional<StoredPicture> header(QIODevice& file) {
    Source source{&file};
    const Tiff tiff = open(source);
    if (!tiff)
        return std::nullopt;
    auto stored = readHeader(tiff.get());
    if (stored && !stored->size.isEmpty())
        stored->refusal = layoutOf(tiff.get(), stored->size).refusal;
    return stored;
}

// Sample i of a row of samples of l.bits each, as libtiff hands them over: 16, 24 and 32
// bits in the machine's order, the others packed from the high bit on.
std::uint32_t sampleAt(const unsigned char* row, std::size_t i, int bits) {
    switch (bits) {
    case 8:
        return row[i];
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    case 24: {
        const unsigned char* p = row + 3 * i;
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16
                                               : std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
    case 32: {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * i, 4);
        return v;
    }
    default: {
        const std::uint64_t first = std::uint64_t(i) * std::uint64_t(bits);
        std::uint64_t window = 0;
        const std::size_t byte = std::size_t(first / 8);
        const int span = int((first % 8 + std::uint64_t(bits) + 7) / 8);
        for (int k = 0; k < span; ++k)
            window = window << 8 | row[byte + std::size_t(k)];
        const int shift = span * 8 - int(first % 8) - bits;
        return std::uint32_t(window >> shift & ((std::uint64_t(1) << bits) - 1));
    }
    }
}

// A sample as a level from 0 to 1 (unsigned and floating point), or signed as CIE L*a*b*'s
// a* and b* are, in their units.
double levelOf(std::uint32_t v, const Layout& l, bool signedLab) {
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (l.bits == 16) {
            // Half precision: a sign, 5 bits of exponent and 10 of fraction.
            const int exponent = int(v >> 10 & 0x1f);
            const double fraction = double(v & 0x3ff) / 1024;
            const double magnitude = exponent == 0    ? std::ldexp(fraction, -14)
                                     : exponent == 31 ? (fraction == 0 ? HUGE_VAL : NAN)
                                                      : std::ldexp(1 + fraction, exponent - 15);
            return v & 0x8000 ? -magnitude : magnitude;
        }
        float f;
        std::memcpy(&f, &v, 4);
        return double(f);
    }
    const double top = double((std::uint64_t(1) << l.bits) - 1);
    if (!signedLab)
        return double(v) / top;
    // a* of -128 to 127 in 8 bits, in 1/256 in 16.
    const std::int64_t half = std::int64_t(1) << (l.bits - 1);
    const std::int64_t s = v >= std::uint64_t(half) ? std::int64_t(v) - 2 * half : std::int64_t(v);
    return double(s) * 128.0 / double(half);
}

int to8(double level) {
    if (!(level > 0)) // NaN too
        return 0;
    return level >= 1 ? 255 : int(std::lround(level * 255));
}

// CIE L*a*b*, white D65, to sRGB.
void labToRgb(double lightness, double a, double b, double rgb[3]) {
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double fy = (lightness + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    const auto inverse = [&](double f) {
        return f * f * f > epsilon ? f * f * f : (116 * f - 16) / kappa;
    };
    const double x = 0.950456 * inverse(fx);
    const double y = fy * fy * fy > epsilon ? fy * fy * fy : lightness / kappa;
    const double z = 1.088754 * inverse(fz);
    const double linear[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                              -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                              0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
    for (int i = 0; i < 3; ++i) {
        const double c = linear[i];
        rgb[i] = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    }
}

// Row `row` of a piece, columns [0, count), as pixels; planes holds each plane's piece
// (or the one piece of interleaved samples).
void piecePixels(const Layout& l, const std::vector<std::vector<unsigned char>>& planes,
                 std::size_t rowBytes, std::uint32_t row, int count, QRgb* out) {
    const int read = l.colours + (l.alpha >= 0 ? 1 : 0);
    const unsigned char* rows[5] = {};
    for (int c = 0; c < read; ++c)
        rows[c] = planes[l.planes ? std::size_t(c) : 0].data() + std::size_t(row) * rowBytes;
    const std::size_t stride = l.planes ? 1 : l.samples;
    for (int x = 0; x < count; ++x) {
        double level[5] = {};
        for (int c = 0; c < read; ++c) {
            const std::size_t i = std::size_t(x) * stride + (l.planes ? 0 : std::size_t(c));
            level[c] = levelOf(sampleAt(rows[c], i, l.bits), l,
                               l.photometric == PHOTOMETRIC_CIELAB && (c == 1 || c == 2));
        }
        double rgb[3];
        switch (l.photometric) {
        case PHOTOMETRIC_MINISWHITE:
            rgb[0] = rgb[1] = rgb[2] = 1 - level[0];
            break;
        case PHOTOMETRIC_MINISBLACK:
            rgb[0] = rgb[1] = rgb[2] = level[0];
            break;
        case PHOTOMETRIC_SEPARATED: {
            const double white = 1 - std::clamp(level[3], 0.0, 1.0);
            for (int i = 0; i < 3; ++i)
                rgb[i] = (1 - std::clamp(level[i], 0.0, 1.0)) * white;
            break;
        }
        case PHOTOMETRIC_CIELAB:
            labToRgb(level[0] * 100, level[1], level[2], rgb);
            break;
        default:
            std::copy(level, level + 3, rgb);
        }
        const int a = l.alpha >= 0 ? to8(level[l.alpha]) : 255;
        const int r = to8(rgb[0]);
        const int g = to8(rgb[1]);
        const int b = to8(rgb[2]);
        out[x] = l.associated ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a)
                              : qPremultiply(qRgba(r, g, b, a));
    }
}

// The page a strip or a tile at a time, each plane of it read beside the others.
bool readSamples(TIFF* tiff, const Layout& l, QSize stored, RowScaler& scaler) {
    const int read = l.colours + (l.alpha >= 0 ? 1 : 0);
    const std::size_t planeCount = l.planes ? std::size_t(read) : 1;
    const std::uint64_t perRow = std::uint64_t(l.pieceWidth) * (l.planes ? 1 : l.samples);
    const auto rowBytes = std::size_t((perRow * l.bits + 7) / 8);
    std::vector<std::vector<unsigned char>> planes(planeCount);
    const int width = stored.width();
    // A tile may reach far past the picture's edge; a row holds what is on it.
    std::vector<QRgb> row(std::min<std::size_t>(l.pieceWidth, std::size_t(width)));
    const int height = stored.height();
    // In 64 bits, where a tile's side and the picture's may add up past an int.
    for (qint64 y = 0; y < height; y += l.pieceHeight) {
        const int top = int(y);
        const int rows = int(std::min<qint64>(l.pieceHeight, height - y));
        for (qint64 x = 0; x < width; x += l.pieceWidth) {
            const int left = int(x);
            const int columns = int(std::min<qint64>(l.pieceWidth, width - x));
            for (std::size_t p = 0; p < planeCount; ++p) {
                const auto sample = std::uint16_t(p);
                const std::uint32_t index =
                    l.tiled
                        ? TIFFComputeTile(tiff, std::uint32_t(left), std::uint32_t(top), 0, sample)
                        : TIFFComputeStrip(tiff, std::uint32_t(top), sample);
                // Only the rows on the picture: a strip at the foot holds only the rows
                // left, and a tile may reach far below a small picture.
                const std::size_t wanted = rowBytes * std::size_t(rows);
                planes[p].resize(wanted);
                const tmsize_t got =
                    l.tiled ? TIFFReadEncodedTile(tiff, index, planes[p].data(), tmsize_t(wanted))
                            : TIFFReadEncodedStrip(tiff, index, planes[p].data(), tmsize_t(wanted));
                if (got < 0 || std::size_t(got) < wanted)
                    return false;
            }
            for (int i = 0; i < rows; ++i) {
                piecePixels(l, planes, rowBytes, std::uint32_t(i), columns, row.data());
                scaler.addRow(top + i, left, row.data(), columns);
            }
        }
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
    const Layout layout = layoutOf(tiff.get(), picture->size);
    if (!layout.refusal.isEmpty())
        return {};
    if (layout.route == Route::Plugin)
        return {Decoded::NotHandled, {}};
    const int width = picture->size.width();
    const int height = picture->size.height();
    RowScaler scaler(picture->size, size, true, layout.alpha < 0);
    if (layout.route == Route::Samples) {
        if (!readSamples(tiff.get(), layout, picture->size, scaler))
            return {};
        return {Decoded::Done, scaler.result()};
    }
    if (layout.route == Route::Scanlines) {
        if (!readScanlines(tiff.get(), picture->size, scaler, layout.photometric, layout.samples,
                           layout.associated))
            return {};
        return {Decoded::Done, scaler.result()};
    }

    // libtiff's RGBA reader asked for the file's own orientation turns nothing: the rows
    // come as stored, and the small image is turned afterwards.
    char message[1024] = {};
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageBegin(&rgba, tiff.get(), 1, message))
        return {};
    const std::unique_ptr<TIFFRGBAImage, EndRgba> ending(&rgba);
    rgba.req_orientation = rgba.orientation;
    std::vector<std::uint32_t> raster(std::size_t(layout.pieceWidth) * layout.pieceHeight);
    for (qint64 y = 0; y < height; y += layout.pieceHeight)
        for (qint64 x = 0; x < width; x += layout.pieceWidth) {
            const int top = int(y);
            const int left = int(x);
            const int pieceWidth = int(std::min<qint64>(layout.pieceWidth, width - x));
            const int rows = int(std::min<qint64>(layout.pieceHeight, height - y));
            rgba.col_offset = left;
            rgba.row_offset = top;
            if (!TIFFRGBAImageGet(&rgba, raster.data(), std::uint32_t(pieceWidth),
                                  std::uint32_t(rows)))
                return {};
            addRaster(scaler, raster, top, left, pieceWidth, rows);
        }
    return {Decoded::Done, scaler.result()};
}
} // namespace

const OwnDecoder tiffDecoder{"TIFF", &recognises, &header, &decode};

} // namespace picture
