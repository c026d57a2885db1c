// SPDX-License-Identifier: GPL-3.0-or-later
// SVG and SVGZ, drawn by Qt's plugin from the file's own bytes only. Left to itself the plugin
// opens whatever file a picture's xlink:href or an xml-stylesheet names, anywhere on the
// disk, a FIFO or a device too (the window then hangs), and it reads compressed text of any
// size. The document is written anew without what reaches outside it, then handed to the
// plugin in memory, where a relative name finds nothing either.
#include "picture/decoders/decoders.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <zlib.h>

namespace picture {

namespace {

// Qt's parser holds the document as a tree of some ten times the text's size.
qint64 textLimit() { return std::min(allocationLimitBytes() / 16, qint64(1) << 30); }

// Pictures inside pictures inside an SVG, each written anew as its parent is.
constexpr int deepestNesting = 3;

bool gzipped(QByteArrayView bytes) { return bytes.startsWith(QByteArrayView("\x1f\x8b", 2)); }

// The text of a gzip stream, at most limit + 1 bytes of it; nothing when it is not sound.
std::optional<QByteArray> gunzip(QIODevice& file, qint64 limit) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray text;
    char out[1 << 16];
    int status = Z_OK;
    while (status != Z_STREAM_END && text.size() <= limit) {
        QByteArray in = file.read(1 << 16);
        if (in.isEmpty())
            break;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        while (z.avail_in > 0 && status != Z_STREAM_END && text.size() <= limit) {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                inflateEnd(&z);
                return std::nullopt;
            }
            text.append(out, qsizetype(sizeof out - z.avail_out));
        }
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END && text.size() <= limit)
        return std::nullopt; // cut short
    return text;
}

// The local part of an XML name: Qt's plugin reads its documents without namespaces.
QStringView local(QStringView name) { return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1); }

QStringView hrefOf(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (local(a.qualifiedName()) == QLatin1String("href"))
            return a.value();
    return {};
}

struct Rewrite {
    QByteArray text;
    QString reason; // why there is none
};

Rewrite rewritten(const QByteArray& text, int depth, qint64& pixelBytes);

// The bytes of a picture an <image> holds in a base64 data: URI, made safe and affordable as
// the file's own pictures are; nothing when it is to be left out. Qt's plugin decodes them
// whole, each at its own size, and holds them all.
std::optional<QByteArray> embedded(QStringView href, int depth, qint64& pixelBytes) {
    // As Qt's plugin finds the data.
    const qsizetype base64 = href.lastIndexOf(QLatin1String("base64,"));
    if (!href.startsWith(QLatin1String("data:")) || base64 < 0 || depth >= deepestNesting)
        return std::nullopt;
    QByteArray bytes = QByteArray::fromBase64(href.mid(base64 + 7).toLatin1());
    QSize size;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (svgRecognised(buffer)) {
        // Qt's plugin draws an SVG inside an SVG with the same reach.
        const Rewrite inner = rewritten(bytes, depth + 1, pixelBytes);
        if (inner.text.isEmpty())
            return std::nullopt;
        bytes = inner.text;
        QBuffer innerBuffer(&bytes);
        innerBuffer.open(QIODevice::ReadOnly);
        size = QImageReader(&innerBuffer, "svg").size();
    } else {
        // As the loader guards Qt's readers, for Qt's plugin reads the PNG whole.
        if (bytes.startsWith("\x89PNG\r\n\x1a\n") && !pngWithinFile(buffer, PngPart::Whole))
            return std::nullopt;
        const OwnHeader own = mctest_decoder_module.header(buffer);
        if (own.status == Decoded::Broken)
            return std::nullopt;
        QImageReader reader(&buffer);
        // Markup of another kind that Qt's plugin would still take for an SVG; MNG, which
        // the loader does not take either.
        if (reader.format().startsWith("svg") || reader.format() == "mng")
            return std::nullopt;
        size = own.status == Decoded::Done ? own.size : reader.size();
    }
    const qint64 cost = qint64(size.width()) * size.height() * 4;
    if (!size.isValid() || beyondAllocationLimit(size) ||
        pixelBytes + cost > allocationLimitBytes())
        return std::nullopt;
    pixelBytes += cost;
    return href.left(base64 + 7).toLatin1() + bytes.toBase64();
}

// text as Qt's plugin would read it, less what it would fetch from outside: an <image> of a
// file is left out, any other reference that is not into the document itself dropped, and
// processing instructions (an xml-stylesheet names a file) and comments too. Entities are
// written resolved, as the parser read them.
Rewrite rewritten(const QByteArray& text, int depth, qint64& pixelBytes) {
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            std::optional<QByteArray> picture;
            if (local(reader.qualifiedName()) == QLatin1String("image")) {
                picture = embedded(hrefOf(attributes), depth, pixelBytes);
                if (!picture) {
                    reader.skipCurrentElement();
                    break;
                }
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : attributes) {
                if (local(a.qualifiedName()) != QLatin1String("href"))
                    writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                else if (picture)
                    writer.writeAttribute(a.qualifiedName().toString(),
                                          QString::fromLatin1(*picture));
                else if (a.value().startsWith(QLatin1Char('#')))
                    writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            break; // the declaration, the DTD, comments, instructions, unresolved entities
        }
    }
    if (reader.hasError())
        return {{}, QStringLiteral("картинка SVG повреждена (строка %1)").arg(reader.lineNumber())};
    if (out.isEmpty())
        return {{}, QStringLiteral("в файле SVG нет картинки")};
    return {out, {}};
}

// The file's text, made safe, with its own size; or why there is none.
struct Document {
    QByteArray text;
    QSize size;
    QString reason;
};

Document document(QIODevice& file) {
    const qint64 limit = textLimit();
    std::optional<QByteArray> text;
    if (gzipped(file.peek(2)))
        text = gunzip(file, limit);
    else
        text = readUpTo(file, limit + 1);
    if (!text)
        return {{}, {}, QStringLiteral("сжатый файл SVG повреждён или обрезан")};
    if (text->size() > limit)
        return {{}, {}, QStringLiteral("текст картинки SVG длиннее %1 КиБ").arg(limit / 1024)};
    qint64 pixelBytes = 0;
    Rewrite safe = rewritten(*text, 0, pixelBytes);
    if (safe.text.isEmpty())
        return {{}, {}, safe.reason};
    QBuffer buffer(&safe.text);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer, "svg").size();
    if (!size.isValid())
        return {{}, {}, QStringLiteral("картинка SVG повреждена")};
    if (size.isEmpty())
        return {{}, {}, QStringLiteral("у картинки нулевой размер")};
    if (beyondAllocationLimit(size))
        return {{}, {}, tooLarge(size)};
    return {std::move(safe.text), size, {}};
}

} // namespace

bool svgRecognised(QIODevice& file) {
    const QByteArray start = file.peek(256);
    if (gzipped(start))
        return true;
    // UTF-16, which the XML reader reads too.
    if (start.startsWith("\xff\xfe") || start.startsWith("\xfe\xff") ||
        start.startsWith(QByteArrayView("<\0", 2)) || start.startsWith(QByteArrayView("\0<", 2)))
        return true;
    // Past a byte order mark and white space, markup.
    qsizetype at = start.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (at < start.size() && QByteArrayView(" \t\r\n").contains(start[at]))
        ++at;
    return at < start.size() && start[at] == '<';
}

OwnHeader svgHeader(QIODevice& file) {
    const Document svg = document(file);
    if (svg.text.isEmpty())
        return {Decoded::Broken, {}, svg.reason};
    return {Decoded::Done, svg.size, {}};
}

OwnImage svgDecode(QIODevice& file, QSize size) {
    Document svg = document(file);
    if (svg.text.isEmpty())
        return {Decoded::Broken, {}};
    QBuffer buffer(&svg.text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.size() != size)
        return {Decoded::Broken, {}};
    return {Decoded::Done, std::move(image)};
}

} // namespace picture
