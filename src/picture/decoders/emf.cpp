// SPDX-License-Identifier: GPL-3.0-or-later
// Enhanced metafiles (EMF), drawn record by record as vectors at the shown size, as the WMF
// ones are. EMF+ records, in comment records, are skipped: a file of the usual "dual" kind
// carries the same picture in plain records too, and only those are drawn; a file of EMF+
// alone, which its EMF+ header says, is refused with its reason rather than shown blank.
#include "picture/decoders/metafile.h"

#include <QIODevice>
#include <QPainter>

#include <cmath>

namespace picture {

namespace {

using namespace metafile;

constexpr quint32 signature = 0x464D4520; // " EMF"
// The fixed fields read below end here, the last being the 4 bytes at 84. A header may be longer,
// so the record walk goes by the size it states.
constexpr qint64 headerSize = 88;

struct Emf {
    QByteArray bytes;
    QRectF frame;        // the picture's frame in the reference device's pixels
    QPointF pixelsPerMm; // of the reference device
    // Length of the object table that play sets up; records naming a slot at or past it have no
    // effect on the table.
    int handles = 0;
    QSize size; // at 96 dots an inch
};

bool recognises(QIODevice& file) {
    // Peeking leaves the device where it was, and 44 bytes just reach the end of the signature at
    // offset 40.
    const QByteArray start = file.peek(44);
    const Bytes in{start};
    return in.holds(0, 44) && in.u32(0) == 1 && in.u32(40) == signature;
}

// The file and its header, its records walked to see that each lies within the file; nothing
// when it is not sound.
std::optional<Emf> readEmf(QIODevice& file) {
    // Later code leans on this walk: play and emfPlusAlone step from record to record, and play
    // checks its fields only against the record's stated length, because that length is known here
    // to lie within the file.
    auto bytes = wholeFile(file);
    if (!bytes)
        return std::nullopt;
    Emf emf;
    emf.bytes = std::move(*bytes);
    const Bytes in{emf.bytes};
    if (!in.holds(0, headerSize) || in.u32(0) != 1 || in.u32(4) < headerSize ||
        in.u32(40) != signature)
        return std::nullopt;
    // The corners are left, top, right and bottom, so a reversed rectangle has a negative width or
    // height, which the tests below look for.
    const auto rect = [&](qint64 at) {
        return QRectF(QPointF(in.s32(at), in.s32(at + 4)),
                      QPointF(in.s32(at + 8), in.s32(at + 12)));
    };
    const QRectF bounds = rect(8);
    const QRectF frame = rect(24); // hundredths of a millimetre
    emf.handles = std::min<int>(in.u16(56), mostObjects);
    const qreal devicePixels[2] = {qreal(in.s32(72)), qreal(in.s32(76))};
    const qreal millimetres[2] = {qreal(in.s32(80)), qreal(in.s32(84))};
    // 1920 pixels over 480 mm give 4 pixels a millimetre. When either number is zero or negative,
    // 96 dots an inch stand in, about 3.78, so there is no division by zero.
    const auto perMm = [&](int i) {
        return devicePixels[i] > 0 && millimetres[i] > 0 ? devicePixels[i] / millimetres[i]
                                                         : 96 / 25.4;
    };
    emf.pixelsPerMm = QPointF(perMm(0), perMm(1));
    // A frame 2540 wide is 25.4 mm, one inch, so size gets 96 pixels. At 4 device pixels a
    // millimetre the same width is 101.6 in emf.frame. When neither the frame nor the bounds will
    // do, size and frame stay empty and the callers refuse the picture.
    if (frame.width() > 0 && frame.height() > 0) {
        emf.size = QSize(int(std::lround(frame.width() / 100 / 25.4 * 96)),
                         int(std::lround(frame.height() / 100 / 25.4 * 96)));
        emf.frame = QRectF(
            frame.left() / 100 * emf.pixelsPerMm.x(), frame.top() / 100 * emf.pixelsPerMm.y(),
            frame.width() / 100 * emf.pixelsPerMm.x(), frame.height() / 100 * emf.pixelsPerMm.y());
    } else if (bounds.width() >= 0 && bounds.height() >= 0) {
        // No frame: the bounds, in the reference device's pixels and inclusive, instead.
        emf.frame = bounds.adjusted(0, 0, 1, 1);
        // Inclusive bounds from 0 to 99 make 100 pixels. The cap keeps the cast within int, since
        // bounds reaching from one end of the 32-bit range to the other are wider than int can
        // hold.
        emf.size = QSize(int(std::min<qreal>(emf.frame.width(), 1 << 30)),
                         int(std::min<qreal>(emf.frame.height(), 1 << 30)));
    }
    qint64 at = 0, count = 0;
    while (in.holds(at, 8)) {
        const qint64 size = in.u32(at + 4);
        // A record is at least its type and length, 8 bytes. A smaller length is refused, as zero
        // would keep the walk on the same record for ever.
        if (size < 8 || !in.holds(at, size) || ++count > mostRecords)
            return std::nullopt;
        // Bytes after the EOF record are neither checked nor refused; play stops at the same
        // record.
        if (in.u32(at) == 14) // EOF
            return emf;
        at += size;
    }
    // A file without an EOF record passes only if its last record ends exactly at the end of the
    // file.
    if (at != emf.bytes.size())
        return std::nullopt;
    return emf;
}

// Logical units through the world transform, the page's mapping and the reference device
// onto the picture.
QTransform toImage(const State& state, const Emf& emf, QSize size) {
    // At 4 pixels a millimetre, mode 2 makes one unit 0.4 device pixels. The negative sy turns the
    // upward page axis into the downward one of the image.
    qreal sx = 1, sy = 1;
    const qreal mmX = emf.pixelsPerMm.x(), mmY = emf.pixelsPerMm.y();
    switch (state.mapMode) {
    case 2: // MM_LOMETRIC and the other fixed ones count up the page
        sx = 0.1 * mmX, sy = -0.1 * mmY;
        break;
    case 3:
        sx = 0.01 * mmX, sy = -0.01 * mmY;
        break;
    case 4:
        sx = 0.254 * mmX, sy = -0.254 * mmY;
        break;
    case 5:
        sx = 0.0254 * mmX, sy = -0.0254 * mmY;
        break;
    case 6:
        sx = 25.4 / 1440 * mmX, sy = -25.4 / 1440 * mmY;
        break;
    case 7:
    case 8:
        // A zero window extent would divide by zero; the scale then stays at 1.
        if (state.windowExtent.width() != 0 && state.windowExtent.height() != 0) {
            sx = state.viewportExtent.width() / state.windowExtent.width();
            sy = state.viewportExtent.height() / state.windowExtent.height();
        }
        // Mode 7 keeps both axes at one scale, the smaller, each with its own sign: 2 and -3
        // become 2 and -2.
        if (state.mapMode == 7) {
            const qreal s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default: // MM_TEXT
        break;
    }
    // The window origin lands on the viewport origin: with origins 100 and 10 and a scale of 2, x
    // = 100 gives 200 + 10 - 200 = 10.
    const QTransform page(sx, 0, 0, sy, state.viewportOrigin.x() - state.windowOrigin.x() * sx,
                          state.viewportOrigin.y() - state.windowOrigin.y() * sy);
    // Maps the frame's left and top to 0 and its far edges to size. The frame's sides are
    // divisors: decode and draw turn away an empty frame first, and header plays only when the
    // size is not empty.
    const qreal fx = size.width() / emf.frame.width(), fy = size.height() / emf.frame.height();
    const QTransform picture(fx, 0, 0, fy, -emf.frame.left() * fx, -emf.frame.top() * fy);
    // QTransform products apply from left to right, so the world transform comes first and the fit
    // to the picture last.
    return state.world * page * picture;
}

// Builds a fresh object for a predefined GDI index, so these take no slot in the file's table. An
// index not listed gives nothing, and SELECTOBJECT then leaves the selection as it was.
std::optional<Object> stockObject(quint32 index) {
    Object object;
    const auto brush = [&](quint32 style, QColor colour) {
        object.kind = Object::Brush;
        object.brush = {style, colour, {}};
    };
    const auto pen = [&](quint32 style, QColor colour) {
        object.kind = Object::Pen;
        object.pen = {style, 0, colour};
    };
    // The top bit only marks the index as a stock one; 0x80000004 is case 4, the black brush.
    switch (index & 0x7fffffff) {
    case 0:
    case 18: // DC_BRUSH, white until it is set
        brush(0, Qt::white);
        break;
    case 1:
        brush(0, QColor(0xc0, 0xc0, 0xc0));
        break;
    case 2:
        brush(0, QColor(0x80, 0x80, 0x80));
        break;
    case 3:
        brush(0, QColor(0x40, 0x40, 0x40));
        break;
    case 4:
        brush(0, Qt::black);
        break;
    case 5:
        // Style 1 is BS_NULL, GDI's hollow brush, so the colour is only there to fill the field.
        brush(1, Qt::white);
        break;
    case 6:
        pen(0, Qt::white);
        break;
    case 7:
    case 19:
        pen(0, Qt::black);
        break;
    case 8:
        // Style 5 is PS_NULL, the pen that draws no line in GDI.
        pen(5, Qt::black);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        // No face or height is set, so the stock fonts listed here all select the same default
        // Font.
        object.kind = Object::Font;
        break;
    default:
        return std::nullopt;
    }
    return object;
}

// Stricter than its name: it also turns away coefficients beyond 1e9 in magnitude and transforms
// with no inverse, such as a scale of zero.
bool finite(const QTransform& t) {
    for (const qreal v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::abs(v) > 1e9)
            return false;
    return t.isInvertible();
}

// Runs the records in file order against the canvas: state records change canvas.state, object
// records fill or select table slots, and drawing records use what is current at that point. It
// returns false at the first malformed record or once the canvas has failed. It serves header's
// check as well as decode and draw, so what it rejects is refused before anything is shown. It
// expects an Emf from readEmf.
bool play(const Emf& emf, Canvas& canvas, QSize size) {
    const Bytes in{emf.bytes};
    canvas.objects.assign(size_t(emf.handles), std::nullopt);
    // The first record needs a transform as well; after that it is renewed at the end of each
    // pass.
    canvas.toImage = toImage(canvas.state, emf, size);
    State& state = canvas.state;
    qint64 at = 0;
    while (in.holds(at, 8) && !canvas.failed()) {
        const quint32 type = in.u32(at);
        const qint64 length = in.u32(at + 4);
        // Compares with the record's length only; that the record lies within the file was settled
        // by readEmf. Field offsets count from the start of the record, its type and length
        // included.
        const auto has = [&](qint64 bytes) { return bytes <= length; };
        const auto s32 = [&](qint64 offset) { return qreal(in.s32(at + offset)); };
        const auto point = [&](qint64 offset) { return QPointF(s32(offset), s32(offset + 4)); };
        const auto box = [&](qint64 offset) { return QRectF(point(offset), point(offset + 8)); };
        const auto size2 = [&](qint64 offset) { return QSizeF(s32(offset), s32(offset + 4)); };
        // count points from offset on, of two 16-bit or two 32-bit numbers each.
        const auto points = [&](qint64 offset, qint64 count, bool small) {
            QPolygonF poly;
            // The callers have already held count against the record's length, so this reserves no
            // more points than the record has room for.
            poly.reserve(count);
            for (qint64 i = 0; i < count; ++i)
                poly.append(
                    small ? QPointF(in.s16(at + offset + 4 * i), in.s16(at + offset + 4 * i + 2))
                          : QPointF(in.s32(at + offset + 8 * i), in.s32(at + offset + 8 * i + 4)));
            return poly;
        };
        // A bitmap the record holds: its header at info and its pixels at bits, each with
        // its length; nothing when they reach outside the record.
        const auto bitmap = [&](qint64 info, qint64 bits) -> std::optional<QImage> {
            const qint64 infoAt = in.u32(at + info), infoSize = in.u32(at + info + 4);
            const qint64 bitsAt = in.u32(at + bits), bitsSize = in.u32(at + bits + 4);
            // The 32-bit fields are widened to 64 bits before they are added, so a huge offset
            // plus a length cannot wrap round to a small sum.
            if (infoAt + infoSize > length || bitsAt + bitsSize > length)
                return std::nullopt;
            return canvas.dib(QByteArrayView(emf.bytes).sliced(at + infoAt, infoSize),
                              QByteArrayView(emf.bytes).sliced(at + bitsAt, bitsSize));
        };
        // Gives a null pointer for an index past the table. The callers then drop the object and
        // carry on, unlike a record too short for its fields, which ends the play.
        const auto slot = [&](qint64 offset) -> std::optional<Object>* {
            const quint32 index = in.u32(at + offset);
            return index < canvas.objects.size() ? &canvas.objects[index] : nullptr;
        };
        // Cases clear this when a record is too short or inconsistent, then leave the switch; the
        // one test after it ends the play.
        bool sound = true;
        switch (type) {
        case 1:  // HEADER
        case 70: // GDICOMMENT, EMF+ among them
            break;
        case 14: // EOF
            // Records after this one are not played, just as readEmf does not check them.
            return !canvas.failed();
        case 9: // SETWINDOWEXTEX
            if ((sound = has(16)))
                state.windowExtent = size2(8);
            break;
        case 10: // SETWINDOWORGEX
            if ((sound = has(16)))
                state.windowOrigin = point(8);
            break;
        case 11: // SETVIEWPORTEXTEX
            if ((sound = has(16)))
                state.viewportExtent = size2(8);
            break;
        case 12: // SETVIEWPORTORGEX
            if ((sound = has(16)))
                state.viewportOrigin = point(8);
            break;
        case 17: // SETMAPMODE
            // A mode that toImage does not list falls to its default there and maps one unit to
            // one device pixel.
            if ((sound = has(12)))
                state.mapMode = int(in.u32(at + 8));
            break;
        case 18: // SETBKMODE
            if ((sound = has(12)))
                state.opaque = in.u32(at + 8) == 2;
            break;
        case 19: // SETPOLYFILLMODE
            if ((sound = has(12)))
                state.fillRule = in.u32(at + 8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 22: // SETTEXTALIGN
            if ((sound = has(12)))
                state.textAlign = in.u32(at + 8);
            break;
        case 24: // SETTEXTCOLOR
            if ((sound = has(12)))
                state.textColour = colourRef(in.u32(at + 8));
            break;
        case 25: // SETBKCOLOR
            if ((sound = has(12)))
                state.backColour = colourRef(in.u32(at + 8));
            break;
        case 27: // MOVETOEX
            if ((sound = has(16)))
                canvas.moveTo(point(8));
            break;
        case 54: // LINETO
            if ((sound = has(16)))
                canvas.lineTo(point(8));
            break;
        case 30: // INTERSECTCLIPRECT
            if ((sound = has(24)))
                canvas.clipTo(box(8));
            break;
        case 33: // SAVEDC
            // The record has no fields to check, but a save that the canvas refuses ends the play
            // like a malformed record.
            sound = canvas.save();
            break;
        case 34: // RESTOREDC
            // Read as signed because GDI counts back with negative numbers, -1 being the state
            // saved last.
            if ((sound = has(12)))
                canvas.restore(in.s32(at + 8));
            break;
        case 35:   // SETWORLDTRANSFORM
        case 36: { // MODIFYWORLDTRANSFORM
            // Six 4-byte floats after the 8-byte record start make 32; the modify record adds its
            // 4-byte mode.
            if (!(sound = has(type == 35 ? 32 : 36)))
                break;
            const QTransform x(in.f32(at + 8), in.f32(at + 12), in.f32(at + 16), in.f32(at + 20),
                               in.f32(at + 24), in.f32(at + 28));
            // Setting is handled as modifying with mode 4, which replaces the transform.
            const quint32 mode = type == 35 ? 4 : in.u32(at + 32);
            // Mode 2 applies the new transform before the present one, mode 3 after it. With a
            // world that doubles and an x that moves by 10, 5 becomes 30 under mode 2 and 20 under
            // mode 3. Any other mode leaves the world as it is.
            QTransform world = state.world;
            if (mode == 1)
                world = QTransform();
            else if (mode == 2)
                world = x * world;
            else if (mode == 3)
                world = world * x;
            else if (mode == 4)
                world = x;
            // An unusable result is dropped and the former world kept; the record still counts as
            // sound and the picture goes on.
            if (finite(world))
                state.world = world;
            break;
        }
        case 37: // SELECTOBJECT
            if (!(sound = has(12)))
                break;
            // The top bit sends the index to the stock objects instead of the file's table.
            // Selecting an empty slot or one past the table leaves the current object in place.
            if (const quint32 index = in.u32(at + 8); index & 0x80000000) {
                if (const auto stock = stockObject(index))
                    canvas.select(*stock);
            } else if (auto* object = slot(8); object && *object) {
                canvas.select(**object);
            }
            break;
        case 40: // DELETEOBJECT
            if ((sound = has(12)))
                if (auto* object = slot(8))
                    object->reset();
            break;
        case 38: // CREATEPEN: a LOGPEN, its width along x
            // The width is a point of two 32-bit numbers at 16 and 20, which is why the colour is
            // read from 24.
            if ((sound = has(28)))
                if (auto* object = slot(8))
                    *object = Object{Object::Pen,
                                     {in.u32(at + 12), s32(16), colourRef(in.u32(at + 24))},
                                     {},
                                     {}};
            break;
        case 95: { // EXTCREATEPEN: a LOGPENEX; a cosmetic pen is a pixel wide
            if (!(sound = has(52)))
                break;
            const quint32 style = in.u32(at + 28);
            // The type bit is kept inside the style word. Only a geometric pen takes its width
            // from the record; a cosmetic one gets 0.
            const bool geometric = style & 0x10000;
            // A pen whose brush is BS_NULL (1) draws nothing, so it takes the null pen style 5
            // whatever its own style says.
            Pen pen{in.u32(at + 36) == 1 ? 5u : style, geometric ? qreal(in.u32(at + 32)) : 0,
                    colourRef(in.u32(at + 40))};
            if (auto* object = slot(8))
                *object = Object{Object::Pen, pen, {}, {}};
            break;
        }
        case 39: // CREATEBRUSHINDIRECT
            if ((sound = has(24)))
                if (auto* object = slot(8))
                    *object = Object{
                        Object::Brush, {}, {in.u32(at + 12), colourRef(in.u32(at + 16)), {}}, {}};
            break;
        case 93:   // CREATEMONOBRUSH
        case 94: { // CREATEDIBPATTERNBRUSHPT
            if (!(sound = has(32)))
                break;
            // A bitmap that reaches outside the record makes the record unsound, while a slot
            // index past the table merely loses the brush.
            const auto pattern = bitmap(16, 24);
            if (!(sound = pattern.has_value()))
                break;
            if (auto* object = slot(8))
                *object = Object{Object::Brush, {}, {5, Qt::gray, *pattern}, {}};
            break;
        }
        case 49: // CREATEPALETTE: takes its slot, is not drawn
            // The empty Object replaces whatever the slot held, so a later selection of this index
            // does not pick up an older pen or brush.
            if ((sound = has(12)))
                if (auto* object = slot(8))
                    *object = Object{};
            break;
        case 82: { // EXTCREATEFONTINDIRECTW: a LOGFONTW
            // The LOGFONTW takes 92 bytes from offset 12 on, the last 64 of them the face name,
            // which ends at 104.
            if (!(sound = has(104)))
                break;
            Object font{Object::Font, {}, {}, {}};
            Font& f = font.font;
            f.height = s32(12);
            f.width = s32(16);
            f.escapement = in.s32(at + 20);
            f.weight = in.s32(at + 28);
            f.italic = in.data[at + 32] != 0;
            f.underline = in.data[at + 33] != 0;
            f.strikeOut = in.data[at + 34] != 0;
            f.charset = static_cast<unsigned char>(in.data[at + 35]);
            f.pitchAndFamily = static_cast<unsigned char>(in.data[at + 39]);
            // The name stops at its first zero, or after 32 characters when it has none.
            for (qint64 i = 0; i < 32 && in.u16(at + 40 + 2 * i) != 0; ++i)
                f.face += QChar(char16_t(in.u16(at + 40 + 2 * i)));
            if (auto* object = slot(8))
                *object = font;
            break;
        }
        case 2:    // POLYBEZIER
        case 3:    // POLYGON
        case 4:    // POLYLINE
        case 5:    // POLYBEZIERTO
        case 6:    // POLYLINETO
        case 85:   // POLYBEZIER16
        case 86:   // POLYGON16
        case 87:   // POLYLINE16
        case 88:   // POLYBEZIERTO16
        case 89: { // POLYLINETO16: the bounds, the number of points, the points
            if (!(sound = has(28)))
                break;
            // The 16-bit types run in the same order as the 32-bit ones, so taking off 83 pairs
            // them: 86 becomes 3, the polygon.
            const bool small = type >= 85;
            const quint32 kind = small ? type - 83 : type;
            const qint64 count = in.u32(at + 24);
            // A record of 44 bytes has room for (44 - 28) / 4 = 4 small points or 2 large ones; a
            // larger count is refused before any memory is set aside for it.
            if (!(sound = count <= (length - 28) / (small ? 4 : 8)))
                break;
            const QPolygonF poly = points(28, count, small);
            // The "TO" kinds carry on from the current position and so go through polyTo; the
            // others bring their own starting point.
            if (kind == 5 || kind == 6)
                canvas.polyTo(poly, kind == 5);
            else
                canvas.polys({poly}, kind == 3, kind == 2);
            break;
        }
        case 7:    // POLYPOLYLINE
        case 8:    // POLYPOLYGON
        case 90:   // POLYPOLYLINE16
        case 91: { // POLYPOLYGON16: the bounds, the number of polygons and of all their
                   // points, each one's number, the points
            if (!(sound = has(32)))
                break;
            const bool small = type >= 90;
            const qint64 polygons = in.u32(at + 24);
            // This has to come before the counts are added up, since it shows that the array of
            // counts lies within the record.
            if (!(sound = polygons <= (length - 32) / 4))
                break;
            qint64 total = 0;
            for (qint64 i = 0; i < polygons; ++i)
                total += in.u32(at + 32 + 4 * i);
            // Two polygons of 3 and 4 small points put the points at 40. The 7 points need 28
            // bytes, so the record is at least 68 long; the first polygon is read from 40 and the
            // second from 52.
            const qint64 pointsAt = 32 + 4 * polygons;
            // Checking the sum once covers every polygon, because the offsets below advance by the
            // same counts. It is kept in 64 bits so that adding 32-bit counts does not wrap.
            if (!(sound = total <= (length - pointsAt) / (small ? 4 : 8)))
                break;
            std::vector<QPolygonF> polys;
            qint64 offset = pointsAt;
            for (qint64 i = 0; i < polygons; ++i) {
                const qint64 count = in.u32(at + 32 + 4 * i);
                polys.push_back(points(offset, count, small));
                offset += count * (small ? 4 : 8);
            }
            canvas.polys(polys, type == 8 || type == 91);
            break;
        }
        case 42: // ELLIPSE
            if ((sound = has(24)))
                canvas.ellipse(box(8));
            break;
        case 43: // RECTANGLE
            if ((sound = has(24)))
                canvas.rectangle(box(8));
            break;
        case 44: // ROUNDRECT
            if ((sound = has(32)))
                canvas.roundRect(box(8), size2(24));
            break;
        case 45: // ARC
        case 46: // CHORD
        case 47: // PIE
            if ((sound = has(40)))
                canvas.arc(box(8), point(24), point(32),
                           type == 45   ? Canvas::Arc
                           : type == 46 ? Canvas::Chord
                                        : Canvas::Pie);
            break;
        case 59: // BEGINPATH
            canvas.beginPath();
            break;
        case 60: // ENDPATH
            canvas.endPath();
            break;
        case 61: // CLOSEFIGURE
            canvas.closeFigure();
            break;
        case 68: // ABORTPATH
            canvas.abortPath();
            break;
        case 62: // FILLPATH
        case 63: // STROKEANDFILLPATH
        case 64: // STROKEPATH
            // The first flag asks for filling and the second for the outline: 62 only fills, 64
            // only strokes and 63 does both.
            canvas.drawPath(type != 64, type != 62);
            break;
        case 83:   // EXTTEXTOUTA
        case 84: { // EXTTEXTOUTW: the reference point, then the text and its advances by
                   // their offsets in the record
            if (!(sound = has(76)))
                break;
            const qint64 count = in.u32(at + 44);
            const qint64 textAt = in.u32(at + 48);
            const quint32 options = in.u32(at + 52);
            const qint64 bytes = type == 84 ? 2 : 1;
            // The text must lie wholly within the record; count is in characters, so the wide form
            // needs two bytes for each.
            if (!(sound = count <= length / bytes && textAt + count * bytes <= length))
                break;
            QString text;
            if (type == 84) {
                text.reserve(count);
                for (qint64 i = 0; i < count; ++i)
                    text += QChar(char16_t(in.u16(at + textAt + 2 * i)));
            } else {
                // The 8-bit text is decoded by the charset of the font selected at this point, so
                // the order of font and text records matters.
                text = metafile::text(QByteArrayView(emf.bytes).sliced(at + textAt, count),
                                      state.font.charset);
            }
            std::vector<qreal> advances;
            const qint64 dxAt = in.u32(at + 72);
            // With pairs, only the x of each is taken: three characters read their advances at 0,
            // 8 and 16 from dxAt.
            const qint64 step = options & 0x2000 ? 8 : 4; // ETO_PDY: x and y for each
            // Advances are optional. An offset below 76 would point into the fixed fields, and one
            // whose array runs past the record cannot be read; in both cases the text is drawn
            // with an empty list and the record stays sound.
            if (dxAt >= 76 && count <= length / step && dxAt + count * step <= length)
                for (qint64 i = 0; i < count; ++i)
                    advances.push_back(s32(dxAt + step * i));
            std::optional<QRectF> opaqueBox;
            if (options & 0x0002) // ETO_OPAQUE
                opaqueBox = box(56);
            canvas.text(point(36), text, advances, opaqueBox);
            break;
        }
        case 76:   // BITBLT
        case 77: { // STRETCHBLT: the destination, the raster operation, the source's place
                   // and its bitmap, and for STRETCHBLT its size
            if (!(sound = has(type == 76 ? 100 : 108)))
                break;
            const QRectF target(point(24), size2(32));
            // The length of the bitmap header is zero when the record has no source, so this is
            // tested before bitmap is called.
            if (in.u32(at + 88) == 0) { // no bitmap: the brush
                canvas.fill(target);
                break;
            }
            const auto picture = bitmap(84, 92);
            if (!(sound = picture.has_value()))
                break;
            // BITBLT does not scale, so its source is as large as its destination; only STRETCHBLT
            // has a source size, in the 8 bytes after offset 100.
            const QSizeF sourceSize = type == 76 ? target.size() : size2(100);
            canvas.image(target, *picture, QRectF(point(44), sourceSize));
            break;
        }
        case 81: { // STRETCHDIBITS
            if (!(sound = has(80)))
                break;
            // Skipping leaves sound set, so the rest of the picture is still drawn.
            if (in.u32(at + 64) != 0)
                break; // colours from a palette that the file does not hold
            const auto picture = bitmap(48, 56);
            if (!(sound = picture.has_value()))
                break;
            QRectF source(point(32), size2(40));
            // Its source rows are counted from the bottom of a bottom-up bitmap.
            if (!picture->isNull())
                source.moveTop(picture->height() - source.top() - std::abs(source.height()));
            canvas.image(QRectF(point(24), size2(72)), *picture, source);
            break;
        }
        default: // clipping regions, palettes, ROP2 and the rest are not drawn
            break;
        }
        if (!sound)
            return false;
        // Mapping mode, extents, origins, world and restored states all feed this transform, so it
        // is renewed after each record instead of in the many cases that change them.
        canvas.toImage = toImage(state, emf, size);
        // readEmf has made sure that a length is at least 8, so this moves forward.
        at += length;
    }
    // Reached when the records end without an EOF, or when the canvas failed and stopped the loop.
    return !canvas.failed();
}

// Whether the picture is in EMF+ records alone: the first comment holding EMF+ starts with
// its header record (type 0x4001), whose flag 1 marks a "dual" file.
bool emfPlusAlone(const Emf& emf) {
    const Bytes in{emf.bytes};
    // Starts after the header record, whose length stands at offset 4.
    for (qint64 at = in.u32(4); in.holds(at, 8);) {
        const quint32 type = in.u32(at);
        const quint32 length = in.u32(at + 4);
        if (length < 8 || !in.holds(at, length))
            return false;
        // The comment's data begin at 12 with the identifier, followed by the record's type at 16
        // and its flags at 18; the length test comes first so that these are there to read. The
        // first match decides, and later comments are not looked at.
        if (type == 70 && length >= 24 && in.u32(at + 12) == 0x2B464D45)
            return in.u16(at + 16) == 0x4001 && (in.u16(at + 18) & 1) == 0;
        if (type == 14)
            return false;
        at += length;
    }
    return false;
}

std::optional<StoredPicture> header(QIODevice& file) {
    auto emf = readEmf(file);
    if (!emf)
        return std::nullopt;
    // Asked before the trial play, and answered with a StoredPicture instead of nothing, so that
    // ownHeader can pass on the reason instead of calling the header damaged.
    if (emfPlusAlone(*emf)) {
        StoredPicture refused(emf->size, 1);
        refused.refusal = QStringLiteral(
            "EMF, нарисованный одними записями EMF+ (GDI+), не поддерживается; сохраните "
            "картинку как EMF или PNG");
        return refused;
    }
    // A play on a canvas without a painter finds malformed records now, at the stored size, before
    // the file is accepted. Empty and too large sizes skip it, since ownHeader refuses them
    // anyway.
    if (!emf->size.isEmpty() && !beyondAllocationLimit(emf->size)) {
        Canvas check(nullptr, emf->size);
        if (!play(*emf, check, emf->size))
            return std::nullopt;
    }
    return StoredPicture{emf->size, 1};
}

DecodeResult decode(QIODevice& file, QSize size) {
    // The file is read and walked again, as header keeps nothing for this call. The empty result
    // returned on failure has the status Broken by default.
    const auto emf = readEmf(file);
    if (!emf || emf->frame.isEmpty())
        return {};
    return drawnAt(size, [&](Canvas& canvas) { return play(*emf, canvas, size); });
}

bool draw(QIODevice& file, QPainter& painter, const QRectF& target) {
    const auto emf = readEmf(file);
    if (!emf || emf->frame.isEmpty())
        return false;
    // The size comes from drawnOnto, and toImage fits the frame to it, so the records are scaled
    // as vectors and not as a finished image.
    return drawnOnto(painter, target,
                     [&](Canvas& canvas, QSize size) { return play(*emf, canvas, size); });
}

} // namespace

// Having a draw function is what lets the common draw hand EMF files over; a row without one is
// turned away there.
const OwnDecoder emfDecoder{"EMF", &recognises, &header, &decode, &draw};

} // namespace picture
