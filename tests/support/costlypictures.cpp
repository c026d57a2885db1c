// SPDX-License-Identifier: GPL-3.0-or-later
#include "costlypictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <stdexcept>
#include <zlib.h>

namespace testsupport {

// Makes pictures in memory whose cost to decode need not match their few bytes: the claiming
// builders put any size into the header over a little data, while others encode real pixels. The
// JPEG builder encodes a small image and patches its frame header, and two PNG builders write
// their chunks through a shared helper. SVG text can be built around image links and then
// compressed. The functions share no state, and those that depend on an encoder throw when it
// fails.
QByteArray jpegClaiming(int width, int height, JpegScans scans, bool subsampled) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(scans == JpegScans::Progressive);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a test JPEG");
    const qsizetype frame = jpeg.indexOf(scans == JpegScans::Progressive ? "\xff\xc2" : "\xff\xc0");
    // The component count follows the marker, length, precision, height and width: 2 + 2 + 1 + 2 +
    // 2 = 9 bytes in. The patches below rely on there being three components.
    if (frame < 0 || jpeg[frame + 9] != 3)
        throw std::runtime_error("no frame header of three components");
    // Both fields have 16 bits, so a size over 65535 would wrap. Height comes before width in a
    // JPEG frame header.
    qToBigEndian(quint16(height), jpeg.data() + frame + 5);
    qToBigEndian(quint16(width), jpeg.data() + frame + 7);
    // A component takes three bytes from offset 10: its id, sampling factors and table. The
    // factors are thus at 11, 14 and 17; 2 by 2 for the first alone gives the other two a quarter
    // of its samples.
    for (int component = 0; component < 3; ++component)
        jpeg[frame + 11 + 3 * component] = component == 0 && subsampled ? '\x22' : '\x11';
    if (scans == JpegScans::OneComponentFirst) {
        // The first scan cut down to its first component.
        const qsizetype scan = jpeg.indexOf("\xff\xda");
        // The length counts itself but not the marker, so the scan's data starts at the marker
        // plus 2 plus this length. That data is kept as it was; only the header before it is
        // replaced.
        const quint16 length = qFromBigEndian<quint16>(jpeg.constData() + scan + 2);
        const QByteArray first = QByteArray("\xff\xda\x00\x08\x01", 5) + jpeg.mid(scan + 5, 2) +
                                 QByteArray("\x00\x3f\x00", 3);
        jpeg = jpeg.left(scan) + first + jpeg.mid(scan + 2 + length);
    }
    return jpeg;
}

// Unlike the claiming builder, this one allocates and encodes all the pixels. One flat colour
// keeps the result small for its size.
QByteArray flatPng(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(230, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        throw std::runtime_error("cannot encode a test PNG");
    return png;
}

// The length covers the data alone, while the checksum covers type and data. An empty chunk such
// as IEND is therefore 12 bytes long.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(data.size()), bytes.data());
    QByteArray crc(4, '\0');
    const QByteArray checked = type + data;
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(checked.constData()),
                               uInt(checked.size()))),
                 crc.data());
    return bytes + checked + crc;
}

namespace {} // namespace

QByteArray interlacedPng(const QImage& picture) {
    // With one known format the picture's alpha is dropped, and three bytes a pixel match the RGB
    // header.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    header[8] = 8; // 8 bits a sample, RGB
    header[9] = 2;
    header[12] = 1; // Adam7
    // Each pass: its first column and row, then its steps across and down.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const auto& p : passes) {
        // A pass without columns must add nothing, not even filter bytes: a picture 4 wide has no
        // second pass, which starts at column 4. A pass without rows needs no check, as its loop
        // does not run.
        if (p[0] >= image.width())
            continue;
        for (int y = p[1]; y < image.height(); y += p[3]) {
            raw.append('\0'); // no filter
            for (int x = p[0]; x < image.width(); x += p[2]) {
                const QRgb rgb = image.pixel(x, y);
                raw.append(char(qRed(rgb))).append(char(qGreen(rgb))).append(char(qBlue(rgb)));
            }
        }
    }
    // qCompress puts a 4-byte length before the zlib stream; IDAT takes only the stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(raw).mid(4)) + pngChunk("IEND", {});
}

// The image data is the same few bytes for any size, so the file stays tiny whatever the header
// claims.
QByteArray pngClaiming(int width, int height) {
    const auto chunk = pngChunk;
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // 8 bits a sample, RGB, not interlaced
    header[9] = 2;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray::fromHex("789c63000000010001")) + chunk("IEND", {});
}

QByteArray gzipped(const QByteArray& bytes) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper in place of its own.
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("no gzip stream");
    // The bound is an upper limit for this stream's settings, so a single call with Z_FINISH has
    // room to complete.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    // The stream is freed before the status is tested, so that the throw does not leak it.
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("gzip fails");
    return out;
}

// The body is filled in last, so a percent sign and digits within it are not taken for a place
// marker. It goes in as markup, unescaped.
QByteArray svgOver(int width, int height, const QString& body) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"#285ac8\"/>%3</svg>\n")
        .arg(width)
        .arg(height)
        .arg(body)
        .toUtf8();
}

// The link comes last for the same reason: an escape such as %20 in it stays whole. It must
// already be fit for an XML attribute.
QString svgImage(int x, int y, int width, int height, const QString& href) {
    return QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" xlink:href=\"%5\"/>")
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .arg(href);
}

} // namespace testsupport
