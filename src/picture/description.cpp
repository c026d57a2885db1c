// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/description.h"

#include "platform/windows1251.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>
#include <zlib.h>

namespace picture {

namespace {

// A metadata block larger than this holds no description a student would hear out: it is
// passed over, unread, and a compressed text stops growing here.
constexpr qint64 maxBlock = 1 << 20;

// The stock wordings of no shape below, compared whole and regardless of case once trimmed.
constexpr const char* stockWordings[] = {
    "Exif_JPEG_PICTURE",
    "Created with GIMP",
};

// A maker's name of a word or a few, then what cameras call themselves: "SANYO DIGITAL
// CAMERA", "KODAK Digital Still Camera", "SONY DSC". Latin words only and no article, so that
// a Russian sentence ending in a camera's name, or "A digital camera" under a picture of one,
// stays a description.
const QRegularExpression
    cameraWording(QStringLiteral("^(?!(?:a|an|the|my|this|that|our|your|old|new)\\s)"
                                 "(?:[a-z0-9][a-z0-9&.,'-]*\\s+){0,5}"
                                 "(?:digital\\s+(?:still\\s+)?camera|dsc)$"),
                  QRegularExpression::CaseInsensitiveOption);

// The names cameras and phones give their files: IMG_1234.JPG, DSC01234, DSCN0001,
// P1010001 (Panasonic; Olympus's month in hex, PA150001), IMG_20240101_120000.
const QRegularExpression cameraFileName(
    QStringLiteral("^(?:(?:img|dsc[fn]?|_dsc|dsc_|pict|cimg|imgp|sam|dji|gopr|gp|pxl|hpim|"
                   "pic|dcp|kif|mvc|sdc|vid|mvimg)[_-]?\\d{3,}|p[0-9a-c]\\d{6})"
                   "(?:[_-][a-z]*\\d+)*(?:~\\d+)?(?:\\.[a-z0-9]{2,4})?$"),
    QRegularExpression::CaseInsensitiveOption);

// A path of the camera's own folders (DCIM\100CANON\IMG_0001.JPG) or ending in its file
// name, written where the description goes by the camera or a program that took it over.
bool isCameraPath(const QString& text) {
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    if (parts.size() > 1 && std::any_of(parts.begin(), parts.end(), [](const QString& part) {
            return part.compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0;
        }))
        return true;
    return cameraFileName.match(parts.last()).hasMatch();
}

// text without its ends' spaces and NULs, inner spaces as one.
QString plain(const QString& text) {
    QString simple = text;
    simple.replace(QChar(0), QLatin1Char(' '));
    return simple.simplified();
}

enum Rank { Description, XPComment, XPSubject, ImageDescription, Title, XPTitle, Ranks };

// The texts found by rank, in the order offered, and the camera's own name: which of them is
// only the camera's name is known once the whole directory is read, as EXIF's Make and Model
// come after its ImageDescription.
class Found {
public:
    void offer(Rank rank, const QString& text) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            m_texts[rank].push_back(trimmed);
    }
    enum Camera { Make, Model };
    void offerCamera(Camera field, const QString& name) {
        QString& own = field == Make ? m_make : m_model;
        if (own.isEmpty())
            own = name;
    }
    // Whether a text of rank is taken already, where no make or model can come later.
    bool holds(Rank rank) const {
        return std::any_of(m_texts[rank].begin(), m_texts[rank].end(), [this](const QString& text) {
            return !isStockWording(text, m_make, m_model);
        });
    }
    QString best() const {
        for (const std::vector<QString>& texts : m_texts)
            for (const QString& text : texts)
                if (!isStockWording(text, m_make, m_model))
                    return text;
        return {};
    }

private:
    std::array<std::vector<QString>, Ranks> m_texts;
    QString m_make;
    QString m_model;
};

QByteArrayView upToNul(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

// A field the format calls ASCII or Latin-1: UTF-8 when it is that, as today's tools write;
// otherwise Windows-1251, as Russian Windows programs leave it.
QString fromByteText(QByteArrayView bytes) {
    bytes = upToNul(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return platform::fromWindows1251(bytes);
}

// Windows' own EXIF tags: UTF-16, little-endian whatever the block's byte order.
QString fromXPText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = qFromLittleEndian<quint16>(bytes.data() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray readBlock(QIODevice& file, qint64 size) {
    return size >= 0 && size <= maxBlock ? file.read(size) : QByteArray();
}

bool skip(QIODevice& file, qint64 size) {
    return size >= 0 && file.pos() + size <= file.size() && file.seek(file.pos() + size);
}

// XMP

const QString dcNamespace = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString rdfNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");

// The text of a dc: property, the reader at its start: its first language alternative
// that holds one (the default, which XMP puts first), or the property's own text.
QString xmpProperty(QXmlStreamReader& xml) {
    QString own;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("li") && xml.namespaceUri() == rdfNamespace) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!text.trimmed().isEmpty())
                    return text;
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1)
                own += xml.text();
            break;
        default:
            break;
        }
    }
    return own;
}

void offerXmp(QByteArrayView packet, Found& found) {
    QXmlStreamReader xml(packet.toByteArray());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.namespaceUri() != dcNamespace)
            continue;
        if (xml.name() == QLatin1String("description"))
            found.offer(Description, xmpProperty(xml));
        else if (xml.name() == QLatin1String("title"))
            found.offer(Title, xmpProperty(xml));
    }
}

// TIFF's first directory, of a TIFF file or an EXIF block: at(offset, size) gives the bytes
// there, fewer at the end.

using ReadAt = std::function<QByteArray(qint64 offset, qint64 size)>;

void offerTiffFields(const ReadAt& at, Found& found) {
    const QByteArray header = at(0, 16);
    if (header.size() < 8)
        return;
    const bool little = header.startsWith("II");
    if (!little && !header.startsWith("MM"))
        return;
    const auto number = [little](QByteArrayView bytes, qsizetype offset, int size) -> quint64 {
        if (offset < 0 || offset + size > bytes.size())
            return 0;
        const char* data = bytes.data() + offset;
        if (size == 2)
            return little ? qFromLittleEndian<quint16>(data) : qFromBigEndian<quint16>(data);
        if (size == 4)
            return little ? qFromLittleEndian<quint32>(data) : qFromBigEndian<quint32>(data);
        return little ? qFromLittleEndian<quint64>(data) : qFromBigEndian<quint64>(data);
    };
    // BigTIFF: 43, the offsets' size (8), then the same directory of wider counts and offsets.
    const quint64 version = number(header, 2, 2);
    const bool big = version == 43;
    if ((version != 42 && !big) || (big && (header.size() < 16 || number(header, 4, 2) != 8)))
        return;
    const int wide = big ? 8 : 4;
    const qsizetype entrySize = big ? 20 : 12;
    const quint64 directory = number(header, big ? 8 : 4, wide);
    // Offsets beyond any file's end read nothing, rather than wrap to a negative one.
    const auto read = [&at](quint64 offset, quint64 size) {
        return offset < quint64(1) << 48 ? at(qint64(offset), qint64(size)) : QByteArray();
    };
    const QByteArray count = read(directory, big ? 8 : 2);
    if (count.size() < (big ? 8 : 2))
        return;
    const quint64 entryCount = std::min<quint64>(number(count, 0, big ? 8 : 2), 0xFFFF);
    const QByteArray entries = read(directory + (big ? 8 : 2), entrySize * entryCount);
    for (qsizetype entry = 0; entry + entrySize <= entries.size(); entry += entrySize) {
        const quint64 tag = number(entries, entry, 2);
        const quint64 type = number(entries, entry + 2, 2);
        const quint64 size = number(entries, entry + 4, wide); // all the tags read are of bytes
        if (type != 1 && type != 2 && type != 7)
            continue;
        if (tag != 0x010E && tag != 0x010F && tag != 0x0110 && tag != 0x02BC &&
            (tag < 0x9C9B || tag > 0x9C9F))
            continue;
        const qsizetype value = entry + 4 + wide;
        const QByteArray bytes = size <= quint64(wide) ? entries.mid(value, qsizetype(size))
                                 : size <= quint64(maxBlock)
                                     ? read(number(entries, value, wide), size)
                                     : QByteArray();
        switch (tag) {
        case 0x010E:
            found.offer(ImageDescription, fromByteText(bytes));
            break;
        case 0x010F:
            found.offerCamera(Found::Make, fromByteText(bytes));
            break;
        case 0x0110:
            found.offerCamera(Found::Model, fromByteText(bytes));
            break;
        case 0x02BC:
            offerXmp(bytes, found);
            break;
        case 0x9C9B:
            found.offer(XPTitle, fromXPText(bytes));
            break;
        case 0x9C9C:
            found.offer(XPComment, fromXPText(bytes));
            break;
        case 0x9C9F:
            found.offer(XPSubject, fromXPText(bytes));
            break;
        default:
            break;
        }
    }
}

void offerExif(const QByteArray& block, Found& found) {
    const QByteArray exif = block.startsWith(QByteArrayView("Exif\0\0", 6)) ? block.mid(6) : block;
    offerTiffFields([&exif](qint64 offset, qint64 size) { return exif.mid(offset, size); }, found);
}

// The formats

void offerJpeg(QIODevice& file, Found& found) {
    const QByteArrayView exifId("Exif\0\0", 6);
    const QByteArrayView xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
    file.seek(2);
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte) || quint8(byte) != 0xFF)
            return;
        while (quint8(byte) == 0xFF)
            if (!file.getChar(&byte))
                return;
        const quint8 marker = quint8(byte);
        // The pixels start at the scan; the metadata is all before.
        if (marker == 0xDA || marker == 0xD9)
            return;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        const QByteArray length = file.read(2);
        if (length.size() < 2)
            return;
        const qint64 payload = qint64(qFromBigEndian<quint16>(length.data())) - 2;
        if (marker != 0xE1) {
            if (!skip(file, payload))
                return;
            continue;
        }
        const QByteArray segment = readBlock(file, payload);
        if (segment.startsWith(exifId))
            offerExif(segment, found);
        else if (segment.startsWith(xmpId))
            offerXmp(QByteArrayView(segment).sliced(xmpId.size()), found);
    }
}

// A compressed text of PNG's, cut off at maxBlock.
QByteArray inflated(QByteArrayView compressed) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out(maxBlock, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    inflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return out;
}

void offerPngText(QByteArrayView type, QByteArrayView data, Found& found) {
    const QByteArrayView keyword = upToNul(data);
    if (keyword.size() == data.size())
        return;
    QByteArrayView rest = data.sliced(keyword.size() + 1);
    QString text;
    if (type == "tEXt") {
        text = fromByteText(rest);
    } else if (type == "zTXt") {
        if (rest.isEmpty() || rest[0] != 0)
            return;
        text = fromByteText(inflated(rest.sliced(1)));
    } else {
        // iTXt: compressed or not, its method, then the language and the translated keyword.
        if (rest.size() < 2)
            return;
        const bool compressed = rest[0] != 0;
        rest = rest.sliced(2);
        for (int field = 0; field < 2; ++field) {
            const qsizetype nul = rest.indexOf('\0');
            if (nul < 0)
                return;
            rest = rest.sliced(nul + 1);
        }
        const QByteArray utf8 = compressed ? inflated(rest) : rest.toByteArray();
        if (keyword == "XML:com.adobe.xmp") {
            offerXmp(utf8, found);
            return;
        }
        text = QString::fromUtf8(upToNul(utf8));
    }
    if (keyword.compare("Description", Qt::CaseInsensitive) == 0)
        found.offer(Description, text);
    else if (keyword.compare("Title", Qt::CaseInsensitive) == 0)
        found.offer(Title, text);
}

// The chunks of a PNG (size, type, data, checksum) or of a WebP (type, size, data padded
// to even), from at on; take is given the data of the types that wanted names. A PNG's are
// walked up to its first IDAT, whose offset is returned (-1 when there is none).
enum class Chunks { Png, Webp };
qint64 walkChunks(QIODevice& file, Chunks layout, qint64 at,
                  const std::function<bool(QByteArrayView type)>& wanted,
                  const std::function<void(QByteArrayView type, const QByteArray& data)>& take) {
    if (!file.seek(at))
        return -1;
    const bool png = layout == Chunks::Png;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return -1;
        const QByteArrayView type = QByteArrayView(head).sliced(png ? 4 : 0, 4);
        const qint64 size = png ? qFromBigEndian<quint32>(head.data())
                                : qFromLittleEndian<quint32>(head.data() + 4);
        if (png && type == "IDAT")
            return at;
        if ((png && type == "IEND") || size > 0x7FFFFFFF)
            return -1;
        const qint64 trailer = png ? 4 : size & 1;
        qint64 passed = size + trailer;
        if (wanted(type)) {
            const QByteArray data = readBlock(file, size);
            if (data.size() == size) {
                take(type, data);
                passed = trailer;
            } else if (!file.seek(at + 8)) {
                return -1;
            }
        }
        at += 8 + size + trailer;
        if (!skip(file, passed))
            return -1;
    }
}

bool isPngText(QByteArrayView type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "eXIf";
}

void offerPngChunk(QByteArrayView type, const QByteArray& data, Found& found) {
    if (type == "eXIf")
        offerExif(data, found);
    else
        offerPngText(type, data, found);
}

// How much of a PNG's end is searched for the texts after its pixels.
constexpr qint64 pngTail = 256 * 1024;

// The texts after the pixels, which lie after the last IDAT, at the file's end: found there
// by their checksums, rather than by hopping over every IDAT chunk, which would read the
// whole file through the device's buffer.
void offerPngTail(QIODevice& file, qint64 pixels, Found& found) {
    const qint64 start = std::max(pixels, file.size() - pngTail);
    if (!file.seek(start))
        return;
    const QByteArray tail = file.read(file.size() - start);
    // Each type has an X in it, a byte that is rare in compressed data.
    std::vector<qsizetype> types;
    for (const char* x = static_cast<const char*>(std::memchr(tail.data(), 'X', tail.size())); x;
         x = static_cast<const char*>(
             std::memchr(x + 1, 'X', tail.size() - (x + 1 - tail.data())))) {
        const qsizetype at = x - tail.data();
        for (const qsizetype type : {at - 2, at - 1})
            if (type >= 4 && type + 4 <= tail.size() &&
                isPngText(QByteArrayView(tail).sliced(type, 4)))
                types.push_back(type);
    }
    qsizetype next = 0;
    for (const qsizetype at : types) {
        const qint64 size = qFromBigEndian<quint32>(tail.data() + at - 4);
        if (at < next || size > tail.size() - at - 8)
            continue;
        const auto* typed = reinterpret_cast<const Bytef*>(tail.data() + at);
        if (crc32(0, typed, uInt(size + 4)) != qFromBigEndian<quint32>(tail.data() + at + 4 + size))
            continue;
        offerPngChunk(QByteArrayView(tail).sliced(at, 4), tail.mid(at + 4, size), found);
        next = at + 4 + size + 4;
    }
}

void offerPng(QIODevice& file, Found& found) {
    const auto take = [&found](QByteArrayView type, const QByteArray& data) {
        offerPngChunk(type, data, found);
    };
    const qint64 pixels = walkChunks(file, Chunks::Png, 8, isPngText, take);
    if (pixels > 0)
        offerPngTail(file, pixels, found);
}

void offerWebp(QIODevice& file, Found& found) {
    walkChunks(
        file, Chunks::Webp, 12,
        [](QByteArrayView type) { return type == "EXIF" || type == "XMP "; },
        [&found](QByteArrayView type, const QByteArray& data) {
            if (type == "EXIF")
                offerExif(data, found);
            else
                offerXmp(data, found);
        });
}

// The comments anywhere up to the trailer: a tool that adds one to an animation may write it
// after the frames. A frame's data is passed over block by block, unread.
void offerGif(QIODevice& file, Found& found) {
    const QByteArray screen = file.read(13);
    if (screen.size() < 13)
        return;
    const auto skipColours = [&file](char packed) {
        return (quint8(packed) & 0x80) == 0 || skip(file, 3 << ((quint8(packed) & 7) + 1));
    };
    if (!skipColours(screen[10]))
        return;
    for (;;) {
        char introducer = 0;
        if (!file.getChar(&introducer))
            return;
        char label = 0;
        if (introducer == 0x2C) {
            // The frame's place and size, its colours and the LZW code size.
            const QByteArray frame = file.read(9);
            if (frame.size() < 9 || !skipColours(frame[8]) || !file.getChar(&label))
                return;
        } else if (introducer != 0x21 || !file.getChar(&label)) {
            return;
        }
        const bool comment = introducer == 0x21 && quint8(label) == 0xFE;
        QByteArray text;
        for (;;) {
            char size = 0;
            if (!file.getChar(&size))
                return;
            if (size == 0)
                break;
            if (!comment || text.size() > maxBlock) {
                if (!skip(file, quint8(size)))
                    return;
            } else {
                text += file.read(quint8(size));
            }
        }
        if (comment) {
            found.offer(Description, fromByteText(text));
            // A GIF has no camera's name to come, and nothing ranks above its comment.
            if (found.holds(Description))
                return;
        }
    }
}

void offerSvg(QIODevice& file, Found& found) {
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return;
    bool title = false;
    bool desc = false;
    while (!(title && desc) && xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("title") && !title) {
            title = true;
            found.offer(Title, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (xml.name() == QLatin1String("desc") && !desc) {
            desc = true;
            found.offer(Description, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else {
            xml.skipCurrentElement();
        }
    }
}

bool isSvg(QIODevice& file) {
    const QByteArray start = file.peek(4096);
    return start.contains("<svg") && !start.contains('\0');
}

} // namespace

bool isStockWording(const QString& text, const QString& make, const QString& model) {
    const QString wording = plain(text);
    for (const char* stock : stockWordings)
        if (wording.compare(QLatin1String(stock), Qt::CaseInsensitive) == 0)
            return true;
    if (cameraWording.match(wording).hasMatch() || isCameraPath(wording))
        return true;
    // The camera's own name, which some write where the description goes.
    for (const QString& name : {plain(make), plain(model), plain(make + u' ' + model)})
        if (!name.isEmpty() && wording.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString readDescription(QIODevice& file) {
    if (!file.seek(0))
        return {};
    const QByteArray start = file.peek(16);
    Found found;
    if (start.startsWith("\xFF\xD8"))
        offerJpeg(file, found);
    else if (start.startsWith("\x89PNG\r\n\x1A\n"))
        offerPng(file, found);
    else if (start.startsWith(QByteArrayView("II*\0", 4)) ||
             start.startsWith(QByteArrayView("MM\0*", 4)) ||
             start.startsWith(QByteArrayView("II+\0", 4)) ||
             start.startsWith(QByteArrayView("MM\0+", 4)))
        offerTiffFields(
            [&file](qint64 offset, qint64 size) {
                return file.seek(offset) ? readBlock(file, size) : QByteArray();
            },
            found);
    else if (start.startsWith("RIFF") && start.mid(8, 4) == "WEBP")
        offerWebp(file, found);
    else if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        offerGif(file, found);
    else if (isSvg(file))
        offerSvg(file, found);
    return found.best();
}

} // namespace picture
