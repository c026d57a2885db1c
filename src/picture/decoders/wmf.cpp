// SPDX-License-Identifier: GPL-3.0-or-later
// Windows metafiles (WMF), the clip art of old office suites, drawn record by record as
// vectors at the shown size. Our own reader and not libwmf: no library of its own record of
// flaws, fuzzed with the rest, and the same on Linux and Windows.
#include "picture/decoders/metafile.h"

#include <QIODevice>
#include <QPainter>

#include <set>

namespace picture {

namespace {

using namespace metafile;

constexpr quint32 placeableKey = 0x9AC6CDD7;
constexpr qint64 placeableSize = 22;
constexpr qint64 headerSize = 18;

struct Wmf {
    QByteArray bytes;
    qint64 records = 0;          // where the first record starts
    std::optional<QRect> frame;  // the placeable header's box, in the records' units
    std::optional<QSize> extent; // the first window extent the records set
    QSize size;                  // at 96 dots an inch
};

bool isHeader(Bytes in, qint64 at) {
    return in.holds(at, headerSize) && (in.u16(at) == 1 || in.u16(at) == 2) &&
           in.u16(at + 2) == 9 && (in.u16(at + 4) == 0x300 || in.u16(at + 4) == 0x100);
}

bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(placeableSize + headerSize);
    const Bytes in{start};
    return (in.holds(0, 4) && in.u32(0) == placeableKey) || isHeader(in, 0);
}

// The file and its headers, its records walked to see that each lies within the file; nothing
// when it is not sound.
std::optional<Wmf> readWmf(QIODevice& file) {
    auto bytes = wholeFile(file);
    if (!bytes)
        return std::nullopt;
    Wmf wmf;
    wmf.bytes = std::move(*bytes);
    const Bytes in{wmf.bytes};
    qint64 at = 0;
    if (in.holds(0, placeableSize) && in.u32(0) == placeableKey) {
        const int unitsPerInch = in.u16(14);
        if (unitsPerInch == 0)
            return std::nullopt;
        // Left, top, right, bottom; the box may be turned over, as the window may.
        wmf.frame = QRect(in.s16(6), in.s16(8), in.s16(10) - in.s16(6), in.s16(12) - in.s16(8));
        wmf.size = QSize(int(std::lround(std::abs(wmf.frame->width()) * 96.0 / unitsPerInch)),
                         int(std::lround(std::abs(wmf.frame->height()) * 96.0 / unitsPerInch)));
        at = placeableSize;
    }
    if (!isHeader(in, at))
        return std::nullopt;
    at += in.u16(at + 2) * 2;
    wmf.records = at;
    qint64 count = 0;
    while (in.holds(at, 6)) {
        const qint64 size = qint64(in.u32(at)) * 2;
        const quint16 function = in.u16(at + 4);
        if (size < 6 || !in.holds(at, size) || ++count > mostRecords)
            return std::nullopt;
        if (function == 0x020C && !wmf.extent && size >= 10 && in.s16(at + 6) != 0 &&
            in.s16(at + 8) != 0)
            wmf.extent = QSize(in.s16(at + 8), in.s16(at + 6));
        if (function == 0)
            break;
        at += size;
    }
    if (!in.holds(at, 6) && at != wmf.bytes.size())
        return std::nullopt; // a record cut short
    // A metafile without a placeable header tells no size: its window, in the records' own
    // units, is taken for pixels, as a program that plays it at its natural size does.
    if (!wmf.frame && wmf.extent)
        wmf.size = QSize(std::abs(wmf.extent->width()), std::abs(wmf.extent->height()));
    return wmf;
}

// The object table: each new object takes the lowest free slot.
class Objects {
public:
    explicit Objects(std::vector<std::optional<Object>>& table) : m_table(table) {}
    bool add(Object object) {
        if (!m_free.empty()) {
            m_table[size_t(*m_free.begin())] = std::move(object);
            m_free.erase(m_free.begin());
            return true;
        }
        if (m_table.size() >= size_t(mostObjects))
            return false;
        m_table.push_back(std::move(object));
        return true;
    }
    const Object* at(quint16 index) const {
        return index < m_table.size() && m_table[index] ? &*m_table[index] : nullptr;
    }
    void remove(quint16 index) {
        if (index < m_table.size() && m_table[index]) {
            m_table[index].reset();
            m_free.insert(index);
        }
    }

private:
    std::vector<std::optional<Object>>& m_table;
    std::set<int> m_free;
};

// The window laid onto the picture. The viewport is the picture itself, as when a program
// plays a metafile into a frame; MM_ISOTROPIC keeps the window's proportions from its
// corner, and every other mode maps as MM_ANISOTROPIC does.
QTransform windowToImage(const State& state, QSize size) {
    qreal sx = size.width() / state.windowExtent.width();
    qreal sy = size.height() / state.windowExtent.height();
    if (state.mapMode == 7) {
        const qreal s = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
    return QTransform(sx, 0, 0, sy, -state.windowOrigin.x() * sx, -state.windowOrigin.y() * sy);
}

// The records drawn on canvas at size; false when one is not sound.
bool play(const Wmf& wmf, Canvas& canvas, QSize size) {
    const Bytes in{wmf.bytes};
    Objects objects(canvas.objects);
    if (wmf.frame) {
        canvas.state.windowOrigin = wmf.frame->topLeft();
        canvas.state.windowExtent = wmf.frame->size();
    } else if (wmf.extent) {
        canvas.state.windowExtent = *wmf.extent;
    }
    if (canvas.state.windowExtent.width() == 0 || canvas.state.windowExtent.height() == 0)
        canvas.state.windowExtent = QSizeF(1, 1);
    canvas.toImage = windowToImage(canvas.state, size);
    qint64 at = wmf.records;
    while (in.holds(at, 6) && !canvas.failed()) {
        const qint64 length = qint64(in.u32(at)) * 2;
        const quint16 function = in.u16(at + 4);
        const qint64 p = at + 6; // the parameters
        const qint64 room = length - 6;
        const auto has = [&](qint64 bytes) { return bytes <= room; };
        const auto s16 = [&](qint64 offset) { return qreal(in.s16(p + offset)); };
        const auto point = [&](qint64 offset) { return QPointF(s16(offset + 2), s16(offset)); };
        // The four sides as the records store them: bottom, right, top, left.
        const auto box = [&](qint64 offset) {
            return QRectF(QPointF(s16(offset + 6), s16(offset + 4)),
                          QPointF(s16(offset + 2), s16(offset)));
        };
        const auto points = [&](qint64 offset, qint64 count) {
            QPolygonF poly;
            poly.reserve(count);
            for (qint64 i = 0; i < count; ++i)
                poly.append(QPointF(s16(offset + 4 * i), s16(offset + 4 * i + 2)));
            return poly;
        };
        // The last four words of a bitmap record: the destination's height, width, top and
        // left, from offset on.
        const auto destination = [&](qint64 offset) {
            return QRectF(s16(offset + 6), s16(offset + 4), s16(offset + 2), s16(offset));
        };
        bool sound = true;
        switch (function) {
        case 0x0000: // EOF
            return true;
        case 0x0201: // SETBKCOLOR
            if ((sound = has(4)))
                canvas.state.backColour = colourRef(in.u32(p));
            break;
        case 0x0102: // SETBKMODE
            if ((sound = has(2)))
                canvas.state.opaque = in.u16(p) == 2;
            break;
        case 0x0103: // SETMAPMODE
            if ((sound = has(2)))
                canvas.state.mapMode = in.u16(p);
            break;
        case 0x0106: // SETPOLYFILLMODE
            if ((sound = has(2)))
                canvas.state.fillRule = in.u16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 0x012E: // SETTEXTALIGN
            if ((sound = has(2)))
                canvas.state.textAlign = in.u16(p);
            break;
        case 0x0209: // SETTEXTCOLOR
            if ((sound = has(4)))
                canvas.state.textColour = colourRef(in.u32(p));
            break;
        case 0x020B: // SETWINDOWORG
            if ((sound = has(4)))
                canvas.state.windowOrigin = point(0);
            break;
        case 0x020F: // OFFSETWINDOWORG
            if ((sound = has(4)))
                canvas.state.windowOrigin += point(0);
            break;
        case 0x020C: // SETWINDOWEXT
            if ((sound = has(4)) && s16(0) != 0 && s16(2) != 0)
                canvas.state.windowExtent = QSizeF(s16(2), s16(0));
            break;
        case 0x0214: // MOVETO
            if ((sound = has(4)))
                canvas.moveTo(point(0));
            break;
        case 0x0213: // LINETO
            if ((sound = has(4)))
                canvas.lineTo(point(0));
            break;
        case 0x0416: // INTERSECTCLIPRECT
            if ((sound = has(8)))
                canvas.clipTo(box(0));
            break;
        case 0x0817: // ARC
        case 0x081A: // PIE
        case 0x0830: // CHORD
            if ((sound = has(16)))
                canvas.arc(box(8), point(4), point(0),
                           function == 0x0817   ? Canvas::Arc
                           : function == 0x081A ? Canvas::Pie
                                                : Canvas::Chord);
            break;
        case 0x0418: // ELLIPSE
            if ((sound = has(8)))
                canvas.ellipse(box(0));
            break;
        case 0x041B: // RECTANGLE
            if ((sound = has(8)))
                canvas.rectangle(box(0));
            break;
        case 0x061C: // ROUNDRECT
            if ((sound = has(12)))
                canvas.roundRect(box(4), QSizeF(s16(2), s16(0)));
            break;
        case 0x061D: // PATBLT
            if ((sound = has(12)))
                canvas.fill(destination(4));
            break;
        case 0x001E: // SAVEDC
            sound = canvas.save();
            break;
        case 0x0127: // RESTOREDC
            if ((sound = has(2)))
                canvas.restore(in.s16(p));
            break;
        case 0x0521: { // TEXTOUT: the length, the text padded to a word, then y and x
            if (!(sound = has(2)))
                break;
            const qint64 count = in.u16(p);
            const qint64 padded = (count + 1) / 2 * 2;
            if ((sound = has(2 + padded + 4)))
                canvas.text(point(2 + padded),
                            metafile::text(QByteArrayView(wmf.bytes).sliced(p + 2, count),
                                           canvas.state.font.charset),
                            {}, std::nullopt);
            break;
        }
        case 0x0A32: { // EXTTEXTOUT: y, x, length, options, the box, the text, its advances
            if (!(sound = has(8)))
                break;
            const qint64 count = in.u16(p + 4);
            const quint16 options = in.u16(p + 6);
            const bool boxed = options & 0x0006; // ETO_OPAQUE, ETO_CLIPPED
            const qint64 textAt = 8 + (boxed ? 8 : 0);
            const qint64 padded = (count + 1) / 2 * 2;
            if (!(sound = has(textAt + count)))
                break;
            std::vector<qreal> advances;
            if (has(textAt + padded + 2 * count))
                for (qint64 i = 0; i < count; ++i)
                    advances.push_back(s16(textAt + padded + 2 * i));
            std::optional<QRectF> opaqueBox;
            if (boxed && (options & 0x0002))
                opaqueBox = QRectF(QPointF(s16(8), s16(10)), QPointF(s16(12), s16(14)));
            canvas.text(point(0),
                        metafile::text(QByteArrayView(wmf.bytes).sliced(p + textAt, count),
                                       canvas.state.font.charset),
                        advances, opaqueBox);
            break;
        }
        case 0x0324:   // POLYGON
        case 0x0325: { // POLYLINE
            if (!(sound = has(2)))
                break;
            const qint64 count = in.u16(p);
            if ((sound = has(2 + 4 * count)))
                canvas.polys({points(2, count)}, function == 0x0324);
            break;
        }
        case 0x0538: { // POLYPOLYGON: the number of polygons, each one's points, the points
            if (!(sound = has(2)))
                break;
            const qint64 polygons = in.u16(p);
            if (!(sound = has(2 + 2 * polygons)))
                break;
            qint64 total = 0;
            for (qint64 i = 0; i < polygons; ++i)
                total += in.u16(p + 2 + 2 * i);
            if (!(sound = has(2 + 2 * polygons + 4 * total)))
                break;
            std::vector<QPolygonF> polys;
            qint64 offset = 2 + 2 * polygons;
            for (qint64 i = 0; i < polygons; ++i) {
                const qint64 count = in.u16(p + 2 + 2 * i);
                polys.push_back(points(offset, count));
                offset += 4 * count;
            }
            canvas.polys(polys, true);
            break;
        }
        case 0x012D: // SELECTOBJECT
            if ((sound = has(2)))
                if (const Object* object = objects.at(in.u16(p)))
                    canvas.select(*object);
            break;
        case 0x01F0: // DELETEOBJECT
            if ((sound = has(2)))
                objects.remove(in.u16(p));
            break;
        case 0x02FA: { // CREATEPENINDIRECT: style, width (x, y), colour
            if (!(sound = has(10)))
                break;
            Object pen{Object::Pen, {in.u16(p), s16(2), colourRef(in.u32(p + 6))}, {}, {}};
            objects.add(pen);
            break;
        }
        case 0x02FC: { // CREATEBRUSHINDIRECT: style, colour, hatch
            if (!(sound = has(6)))
                break;
            Object brush{Object::Brush, {}, {in.u16(p), colourRef(in.u32(p + 2)), {}}, {}};
            objects.add(brush);
            break;
        }
        case 0x0142: { // DIBCREATEPATTERNBRUSH: style, colour use, the DIB
            if (!(sound = has(4)))
                break;
            Object brush{Object::Brush, {}, {5, Qt::gray, {}}, {}};
            if (in.u16(p + 2) == 0) { // DIB_RGB_COLORS
                const auto pattern =
                    canvas.dib(QByteArrayView(wmf.bytes).sliced(p + 4, room - 4), std::nullopt);
                if (!(sound = pattern.has_value()))
                    break;
                brush.brush.pattern = *pattern;
            }
            objects.add(brush);
            break;
        }
        case 0x02FB: { // CREATEFONTINDIRECT: a LOGFONT of 16-bit numbers
            if (!(sound = has(18)))
                break;
            Object font{Object::Font, {}, {}, {}};
            Font& f = font.font;
            f.height = s16(0);
            f.width = s16(2);
            f.escapement = in.s16(p + 4);
            f.weight = in.s16(p + 8);
            f.italic = in.data[p + 10] != 0;
            f.underline = in.data[p + 11] != 0;
            f.strikeOut = in.data[p + 12] != 0;
            f.charset = static_cast<unsigned char>(in.data[p + 13]);
            f.pitchAndFamily = static_cast<unsigned char>(in.data[p + 17]);
            QByteArrayView face =
                QByteArrayView(wmf.bytes).sliced(p + 18, std::min<qint64>(32, room - 18));
            if (const qsizetype end = face.indexOf('\0'); end >= 0)
                face = face.first(end);
            f.face = metafile::text(face, f.charset);
            objects.add(font);
            break;
        }
        case 0x00F7: // CREATEPALETTE
        case 0x01F9: // CREATEPATTERNBRUSH
        case 0x06FF: // CREATEREGION: each takes a slot, none is drawn
            objects.add(Object{});
            break;
        case 0x0940:   // DIBBITBLT
        case 0x0B41:   // DIBSTRETCHBLT
        case 0x0F43: { // STRETCHDIB
            // Without a bitmap (the record's parameters exactly those of the form) a
            // rectangle filled with the brush.
            const qint64 words = (function >> 8) + 3;
            if (function != 0x0F43 && length == words * 2) {
                if ((sound = has(8)))
                    canvas.fill(destination(room - 8));
                break;
            }
            const qint64 dibAt = function == 0x0940 ? 16 : function == 0x0B41 ? 20 : 22;
            if (!(sound = has(dibAt)))
                break;
            const QRectF target = destination(dibAt - 8);
            const qreal sourceWidth = function == 0x0940 ? target.width() : s16(dibAt - 14);
            const qreal sourceHeight = function == 0x0940 ? target.height() : s16(dibAt - 16);
            const QPointF sourceAt(s16(dibAt - 10), s16(dibAt - 12));
            if (function == 0x0F43 && in.u16(p + 4) != 0)
                break; // colours from a palette that the file does not hold
            const auto picture =
                canvas.dib(QByteArrayView(wmf.bytes).sliced(p + dibAt, room - dibAt), std::nullopt);
            if (!(sound = picture.has_value()))
                break;
            QRectF source(sourceAt, QSizeF(sourceWidth, sourceHeight));
            // STRETCHDIB counts its source rows from the bottom of a bottom-up bitmap.
            if (function == 0x0F43 && !picture->isNull())
                source.moveTop(picture->height() - sourceAt.y() - std::abs(sourceHeight));
            canvas.image(target, *picture, source);
            break;
        }
        default: // ESCAPE, palettes, regions, ROP2 and the rest are not drawn
            break;
        }
        if (!sound)
            return false;
        canvas.toImage = windowToImage(canvas.state, size);
        at += length;
    }
    return !canvas.failed();
}

std::optional<StoredPicture> header(QIODevice& file) {
    auto wmf = readWmf(file);
    if (!wmf)
        return std::nullopt;
    if (!wmf->size.isEmpty() && !beyondAllocationLimit(wmf->size)) {
        Canvas check(nullptr, wmf->size);
        if (!play(*wmf, check, wmf->size))
            return std::nullopt;
    }
    return StoredPicture{wmf->size, 1};
}

DecodeResult decode(QIODevice& file, QSize size) {
    const auto wmf = readWmf(file);
    if (!wmf)
        return {};
    return drawnAt(size, [&](Canvas& canvas) { return play(*wmf, canvas, size); });
}

bool draw(QIODevice& file, QPainter& painter, const QRectF& target) {
    const auto wmf = readWmf(file);
    if (!wmf)
        return false;
    return drawnOnto(painter, target,
                     [&](Canvas& canvas, QSize size) { return play(*wmf, canvas, size); });
}

} // namespace

const OwnDecoder wmfDecoder{"WMF", &recognises, &header, &decode, &draw};

} // namespace picture
