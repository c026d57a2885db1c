// SPDX-License-Identifier: GPL-3.0-or-later
#include "camerapictures.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <stdexcept>

namespace testsupport {

namespace {

// Builds small JPEG, BigTIFF and GIF pictures in memory, with metadata placed exactly where a case
// needs it. One TIFF writer serves both the EXIF block put into a JPEG and the whole BigTIFF
// files, in the byte order passed down through each helper. The GIFs are joined from ready parts,
// so that the order of comments and frames is the thing tested. The list at the end pairs each
// picture's bytes with the description expected from it and whether it loads.
enum class Order { Little, Big };

// Appends the low bytes of the value: 0x010E in two bytes becomes 0E 01 in little-endian order and
// 01 0E in big-endian. Higher bytes are dropped without notice, and the size may be at most 8, the
// width of the value.
void put(QByteArray& bytes, quint64 value, int size, Order order) {
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (order == Order::Little ? i : size - 1 - i);
        bytes.append(char((value >> shift) & 0xFF));
    }
}

// The count is in units of the type, not in bytes. The value is already encoded, so the writer
// copies it as it is.
struct Entry {
    quint16 tag;
    quint16 type;
    quint64 count;
    QByteArray value; // in the file's byte order
};

// TIFF counts the closing NUL of a text, so "Canon" has a count of 6.
Entry ascii(quint16 tag, const QByteArray& text) {
    return {tag, 2, quint64(text.size() + 1), text + '\0'};
}

Entry number(quint16 tag, quint16 type, quint64 value, Order order) {
    QByteArray bytes;
    // Type 3 is a 16-bit number and type 16 a 64-bit one, which only BigTIFF has; other types
    // passed here are written in 4 bytes.
    put(bytes, value, type == 3 ? 2 : type == 16 ? 8 : 4, order);
    return {tag, type, 1, bytes};
}

// A TIFF, or BigTIFF, of one directory of entries (in tag order), their values after it and
// then the pixels.
QByteArray tiff(Order order, bool big, const std::vector<Entry>& entries,
                const QByteArray& pixels = {}) {
    // Offsets, counts and the value field of an entry all have this width, which is the main
    // difference between the two formats.
    const int wide = big ? 8 : 4;
    QByteArray out = order == Order::Little ? "II" : "MM";
    put(out, big ? 43 : 42, 2, order);
    if (big) {
        put(out, 8, 2, order);
        put(out, 0, 2, order);
    }
    // The first directory follows this offset directly, so its place is what is written so far
    // plus the offset itself: 4 + 4 = 8 in a TIFF, 8 + 8 = 16 in a BigTIFF.
    put(out, out.size() + wide, wide, order);
    // The number of entries, the entries, then the offset of the next directory. An entry is tag,
    // type, count and value: 2 + 2 + 4 + 4 = 12 bytes, or 2 + 2 + 8 + 8 = 20.
    const qsizetype directorySize =
        (big ? 8 : 2) + qsizetype(entries.size()) * (big ? 20 : 12) + wide;
    QByteArray values;
    // Must be taken before the directory is appended, while the output holds only the file header.
    // With one entry in a TIFF the values start at 8 + 2 + 12 + 4 = 26.
    const qint64 valuesAt = out.size() + directorySize;
    put(out, entries.size(), big ? 8 : 2, order);
    for (const Entry& entry : entries) {
        put(out, entry.tag, 2, order);
        put(out, entry.type, 2, order);
        put(out, entry.count, wide, order);
        // A value that fits stands in the entry itself, at the left and padded with zeros in
        // either byte order. In a BigTIFF "Кот" takes 6 bytes of UTF-8 and a NUL, 7 of the 8
        // available.
        if (entry.value.size() <= wide) {
            out += entry.value + QByteArray(wide - entry.value.size(), '\0');
        } else {
            put(out, valuesAt + values.size(), wide, order);
            values += entry.value;
            // TIFF wants values at even offsets. The first place is even already, so padding odd
            // lengths keeps the later ones even.
            if (values.size() % 2)
                values += '\0';
        }
    }
    // A next-directory offset of zero ends the chain.
    put(out, 0, wide, order);
    // The pixels come last, so the length of the same file without them is their offset; the
    // BigTIFF builder relies on this.
    return out + values + pixels;
}

// The camera's fields: the description, then its Make and Model where given.
std::vector<Entry> cameraFields(const QByteArray& description, const QByteArray& make,
                                const QByteArray& model) {
    std::vector<Entry> entries{ascii(0x010E, description)};
    // An empty make or model leaves the entry out altogether, rather than writing an empty text.
    if (!make.isEmpty())
        entries.push_back(ascii(0x010F, make));
    if (!model.isEmpty())
        entries.push_back(ascii(0x0110, model));
    return entries;
}

// A JPEG of Qt's with an EXIF block of those fields right after its start.
QByteArray jpegWithExif(Order order, const QByteArray& description, const QByteArray& make = {},
                        const QByteArray& model = {}) {
    QImage image(9, 7, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    if (!image.save(&jpeg, "JPG"))
        throw std::runtime_error("cannot write a test JPEG");
    // The length 6 is given because the literal holds NULs. Offsets in the TIFF count from its own
    // first byte, so this prefix does not shift them.
    const QByteArray exif =
        QByteArray("Exif\0\0", 6) + tiff(order, false, cameraFields(description, make, model));
    QByteArray segment("\xFF\xE1");
    // JPEG lengths are big-endian whatever the order of the TIFF inside. The length includes its
    // own two bytes but not the marker.
    put(segment, exif.size() + 2, 2, Order::Big);
    return jpeg.data().left(2) + segment + exif + jpeg.data().mid(2);
}

// A BigTIFF of 3 x 2 grey pixels.
QByteArray bigTiff(Order order, const QByteArray& description, const QByteArray& make = {},
                   const QByteArray& model = {}) {
    const QByteArray pixels("\x10\x80\xF0\x30\x60\x90", 6);
    std::vector<Entry> entries{number(256, 3, 3, order), number(257, 3, 2, order),
                               number(258, 3, 8, order), number(259, 3, 1, order),
                               number(262, 3, 1, order)};
    // The camera's tags are 270 to 272, so they must go in here, between 262 and 273, to keep the
    // directory in tag order.
    for (const Entry& entry : cameraFields(description, make, model))
        entries.push_back(entry);
    // The strip's place is known once the directory is: written at the end.
    entries.push_back(number(273, 16, 0, order));
    entries.push_back(number(277, 3, 1, order));
    entries.push_back(number(278, 3, 2, order));
    entries.push_back(number(279, 16, quint64(pixels.size()), order));
    // A first pass without pixels measures the file. The offset is 8 bytes and stands within its
    // entry whatever its value, so filling it in does not change the length.
    const qsizetype before = tiff(order, true, entries).size();
    // Entry 273 is fourth from the end, before 277, 278 and 279. Another entry added after it
    // would shift this index.
    entries[entries.size() - 4] = number(273, 16, quint64(before), order);
    return tiff(order, true, entries, pixels);
}

// GIF's parts: the screen of 1 x 1 pixel with two colours, a frame of that pixel (with colours
// of its own, or data blocks beyond the pixel's), a comment, the trailer.
const QByteArray gifScreen("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00", 19);
const QByteArray gifTrailer("\x3B");

// Extra data must come as whole blocks, each with its length byte first, since it is put between
// the pixel's block and the zero that ends the data. In the case "\x04\x21\xFE\x01X" the 4 covers
// the bytes that look like a comment, so a reader that follows the lengths skips them.
QByteArray gifFrame(bool ownColours = false, const QByteArray& moreData = {}) {
    QByteArray frame("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    frame += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00", 9);
    frame += ownColours ? QByteArray("\x80\x00\x00\xFF\xFF\x00\x00", 7) : QByteArray(1, '\0');
    return frame + QByteArray("\x02\x02\x44\x01", 4) + moreData + QByteArray(1, '\0');
}

QByteArray gifComment(const QByteArray& text) {
    QByteArray out("\x21\xFE");
    // A block's length is one byte, hence pieces of at most 255. The long text is 671 bytes in
    // UTF-8 and gives blocks of 255, 255 and 161. An empty text gives no block, just the closing
    // zero.
    for (qsizetype at = 0; at < text.size(); at += 255) {
        const QByteArray block = text.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    return out + QByteArray(1, '\0');
}

} // namespace

std::vector<CameraPicture> cameraPictures() {
    const QByteArray cat = QStringLiteral("Кот на окне").toUtf8();
    // Over one data block of 255 bytes.
    const QString longText = QStringLiteral("Рыжий кот спит на окне. ").repeated(16).trimmed();
    // An empty description means that none may be reported, be it for a camera's wording or a
    // comment after the trailer. The GIF cut short keeps 20 of its frame's 23 bytes, so it ends
    // inside the pixel data and does not load.
    return {
        {"EXIF, little-endian: a maker's DIGITAL CAMERA",
         "ge.jpg",
         jpegWithExif(Order::Little, "GE DIGITAL CAMERA"),
         {},
         true},
        {"EXIF, big-endian: padded with spaces and NULs",
         "sanyo.jpg",
         jpegWithExif(Order::Big, QByteArray("SANYO DIGITAL CAMERA   \0\0\0", 26)),
         {},
         true},
        {"EXIF: the model, before it in the directory",
         "model.jpg",
         jpegWithExif(Order::Little, "NIKON D70 ", "NIKON CORPORATION", "NIKON D70"),
         {},
         true},
        {"EXIF: make and model in another case",
         "makemodel.jpg",
         jpegWithExif(Order::Big, "apple  iphone 6", "Apple", "iPhone 6"),
         {},
         true},
        {"EXIF: the make",
         "make.jpg",
         jpegWithExif(Order::Little, "Canon", "Canon", "EOS 5D"),
         {},
         true},
        {"EXIF: the camera's own path",
         "path.jpg",
         jpegWithExif(Order::Little, "DCIM\\100CANON\\IMG_0001.JPG", "Canon"),
         {},
         true},
        {"EXIF: a description that names the camera", "named.jpg",
         jpegWithExif(Order::Big, cat + QStringLiteral(", снято на NIKON D70").toUtf8(),
                      "NIKON CORPORATION", "NIKON D70"),
         QStringLiteral("Кот на окне, снято на NIKON D70"), true},
        {"GIF: a comment before the first frame", "before.gif",
         gifScreen + gifComment(cat) + gifFrame() + gifTrailer, QStringLiteral("Кот на окне"),
         true},
        {"GIF: a long comment after the first frame", "after.gif",
         gifScreen + gifFrame() + gifComment(longText.toUtf8()) + gifTrailer, longText, true},
        {"GIF: a stock comment first, the description after a frame of its own colours",
         "second.gif",
         gifScreen + gifComment("SANYO DIGITAL CAMERA") + gifFrame() + gifFrame(true) +
             gifComment(cat) + gifFrame() + gifTrailer,
         QStringLiteral("Кот на окне"), true},
        {"GIF: a frame's data holding a comment's bytes", "data.gif",
         gifScreen + gifFrame(false, QByteArray("\x04\x21\xFE\x01X", 5)) + gifComment(cat) +
             gifTrailer,
         QStringLiteral("Кот на окне"), true},
        {"GIF: a comment after the trailer",
         "trailer.gif",
         gifScreen + gifFrame() + gifTrailer + gifComment(cat),
         {},
         true},
        {"GIF: cut short within a frame",
         "short.gif",
         (gifScreen + gifFrame() + gifComment(cat)).left(gifScreen.size() + 20),
         {},
         false},
        {"BigTIFF, little-endian: a description after the directory", "little.tif",
         bigTiff(Order::Little, cat), QStringLiteral("Кот на окне"), true},
        {"BigTIFF, big-endian: a description within its entry", "big.tif",
         bigTiff(Order::Big, QStringLiteral("Кот").toUtf8()), QStringLiteral("Кот"), true},
        {"BigTIFF: a maker's DIGITAL STILL CAMERA",
         "kodak.tif",
         bigTiff(Order::Little, "KODAK Digital Still Camera"),
         {},
         true},
        {"BigTIFF: the model",
         "sony.tif",
         bigTiff(Order::Big, "DSC-W55", "SONY", "DSC-W55"),
         {},
         true},
    };
}

} // namespace testsupport
