// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/metafile.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace picture::metafile {

namespace {

// Windows-1251 from 0x80 to 0xBF; from 0xC0 on the letters А to я follow in order. The
// module links nothing of the program's own, so the table is its own.
constexpr char16_t cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr int cyrillicCharset = 204;
constexpr int defaultCharset = 1;

// What drawing a picture may cost, in pixels painted: a few thousand times its area, and a
// second or two at most, whatever the records ask.
qint64 pixelBudget(QSize size) {
    return std::min(qint64(size.width()) * size.height() * 2048 + (qint64(1) << 20), qint64(1)
                                                                                         << 30);
}

// A dashed line of very many dashes takes Qt's stroker minutes.
constexpr qreal mostDashes = 100000;

// The family to draw a face in: the face where the system has it, or the metric twin of a
// usual Windows one; none otherwise, and the kind of face picks. A name the system does not
// have is never asked of fontconfig, which keeps something for every one (found by
// fuzz_picture).
QString family(const QString& face) {
    static const QStringList installed = QFontDatabase::families();
    const auto has = [](const QString& name) {
        return !name.isEmpty() && installed.contains(name, Qt::CaseInsensitive);
    };
    if (has(face))
        return face;
    static const std::pair<const char*, const char*> twins[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"}};
    for (const auto& [windows, twin] : twins)
        if (face.compare(QLatin1String(windows), Qt::CaseInsensitive) == 0 &&
            has(QLatin1String(twin)))
            return QLatin1String(twin);
    return {};
}

QFont::StyleHint styleHint(int pitchAndFamily) {
    switch (pitchAndFamily & 0xf0) {
    case 0x10:
        return QFont::Serif;
    case 0x20:
        return QFont::SansSerif;
    case 0x30:
        return QFont::TypeWriter;
    case 0x40:
        return QFont::Cursive;
    case 0x50:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

} // namespace

std::optional<QByteArray> wholeFile(QIODevice& file) {
    // A metafile is read whole: its records point back and forth.
    const qint64 limit = std::min(allocationLimitBytes() / 4, qint64(1) << 30);
    QByteArray bytes = readUpTo(file, limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

QImage canvasImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

QString text(QByteArrayView bytes, int charset) {
    QString out;
    out.reserve(bytes.size());
    const bool cyrillic = charset == cyrillicCharset || charset == defaultCharset;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!cyrillic || b < 0x80)
            out += QChar(b);
        else if (b < 0xC0)
            out += QChar(cp1251High[b - 0x80]);
        else
            out += QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return out;
}

Canvas::Canvas(QPainter* painter, QSize size, const QTransform& toPainter)
    : m_painter(painter), m_toPainter(toPainter), m_bounds(QPointF(0, 0), QSizeF(size)),
      m_pixelBudget(pixelBudget(size)) {}

Canvas::~Canvas() {
    if (m_painter)
        for (size_t i = 0; i < m_saved.size(); ++i)
            m_painter->restore();
}

bool Canvas::save() {
    if (m_saved.size() >= size_t(deepestSave))
        return false;
    m_saved.push_back(state);
    if (m_painter)
        m_painter->save();
    return true;
}

bool Canvas::restore(int relative) {
    // Negative: so many saves back; positive: the save of that number, counted from one.
    const qint64 depth = qint64(m_saved.size());
    const qint64 to = relative < 0 ? depth + relative : qint64(relative) - 1;
    if (to < 0 || to >= depth)
        return true; // GDI refuses it and draws on
    state = m_saved[size_t(to)];
    for (qint64 i = to; i < depth; ++i)
        if (m_painter)
            m_painter->restore();
    m_saved.resize(size_t(to));
    return true;
}

void Canvas::select(const Object& object) {
    switch (object.kind) {
    case Object::Pen:
        state.pen = object.pen;
        break;
    case Object::Brush:
        state.brush = object.brush;
        break;
    case Object::Font:
        state.font = object.font;
        break;
    case Object::Other:
        break;
    }
}

QPen Canvas::pen() const {
    const quint32 style = state.pen.style;
    if ((style & 0xf) == 5) // PS_NULL
        return Qt::NoPen;
    // GDI's pens are a pixel wide at least, and as wide as their width along the x axis.
    const qreal scale = std::hypot(toImage.m11(), toImage.m12());
    QPen pen(state.pen.colour, std::max<qreal>(1, state.pen.width * scale));
    switch (style & 0xf) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
    case 8:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    switch (style & 0xf00) {
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
    }
    switch (style & 0xf000) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QBrush Canvas::brush() const {
    switch (state.brush.style) {
    case 1: // BS_NULL
        return Qt::NoBrush;
    case 3: // the pattern brushes
    case 5:
    case 6:
        if (!state.brush.pattern.isNull())
            return QBrush(state.brush.pattern);
        return state.brush.colour;
    default: // solid, and hatched drawn solid
        return state.brush.colour;
    }
}

bool Canvas::afford(const QRectF& deviceBox) {
    const QRectF seen = deviceBox & m_bounds;
    m_pixelBudget -= 1 + (seen.isValid() ? qint64(seen.width() * seen.height()) : 0);
    if (m_pixelBudget < 0)
        m_failed = true;
    return !m_failed;
}

void Canvas::shape(const QPainterPath& path, bool fill, bool stroke) {
    if (m_recording) {
        m_path.addPath(toImage.map(path));
        return;
    }
    if (!m_painter)
        return;
    QPainterPath device = toImage.map(path);
    device.setFillRule(state.fillRule);
    QPen line = stroke ? pen() : QPen(Qt::NoPen);
    const QBrush inside = fill ? brush() : QBrush(Qt::NoBrush);
    const qreal margin = line.style() == Qt::NoPen ? 0 : line.widthF();
    if (!afford(device.controlPointRect().adjusted(-margin, -margin, margin, margin)))
        return;
    if (line.style() != Qt::SolidLine && line.style() != Qt::NoPen &&
        device.length() / line.widthF() > mostDashes)
        line.setStyle(Qt::SolidLine);
    m_painter->setTransform(m_toPainter);
    if (inside.style() != Qt::NoBrush)
        m_painter->fillPath(device, inside);
    if (line.style() != Qt::NoPen)
        m_painter->strokePath(device, line);
}

void Canvas::moveTo(QPointF to) {
    state.position = to;
    if (m_recording)
        m_path.moveTo(toImage.map(to));
}

void Canvas::lineTo(QPointF to) { polyTo(QPolygonF{to}, false); }

void Canvas::polyTo(const QPolygonF& points, bool bezier) {
    if (points.isEmpty())
        return;
    QPainterPath path;
    const bool inPath = m_recording;
    if (inPath && m_path.elementCount() == 0)
        m_path.moveTo(toImage.map(state.position));
    path.moveTo(state.position);
    QPainterPath& into = inPath ? m_path : path;
    const auto map = [&](QPointF p) { return inPath ? toImage.map(p) : p; };
    if (bezier) {
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            into.cubicTo(map(points[i]), map(points[i + 1]), map(points[i + 2]));
        state.position = points[points.size() / 3 * 3 - (points.size() >= 3 ? 1 : 0)];
        if (points.size() < 3)
            return;
    } else {
        for (const QPointF& p : points)
            into.lineTo(map(p));
        state.position = points.back();
    }
    if (!inPath)
        shape(path, false, true);
}

void Canvas::polys(const std::vector<QPolygonF>& polys, bool closed, bool bezier) {
    QPainterPath path;
    for (const QPolygonF& poly : polys) {
        if (poly.isEmpty())
            continue;
        path.moveTo(poly[0]);
        if (bezier) {
            for (qsizetype i = 1; i + 2 < poly.size(); i += 3)
                path.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
        } else {
            for (qsizetype i = 1; i < poly.size(); ++i)
                path.lineTo(poly[i]);
        }
        if (closed)
            path.closeSubpath();
    }
    shape(path, closed, true);
}

QRectF Canvas::filledBox(const QRectF& box) const {
    // Without a pen GDI fills a figure one pixel short of its right and bottom edges, where
    // the pen's inner half would have been.
    const QRectF r = box.normalized();
    if (pen().style() != Qt::NoPen || toImage.m12() != 0 || toImage.m21() != 0)
        return r;
    const QRectF inImage = toImage.mapRect(r).adjusted(0, 0, -1, -1);
    return inImage.isValid() ? toImage.inverted().mapRect(inImage) : QRectF();
}

void Canvas::rectangle(const QRectF& box) {
    QPainterPath path;
    path.addRect(filledBox(box));
    shape(path, true, true);
}

void Canvas::roundRect(const QRectF& box, QSizeF corner) {
    QPainterPath path;
    const QRectF r = filledBox(box);
    path.addRoundedRect(r, std::min(std::abs(corner.width()) / 2, r.width() / 2),
                        std::min(std::abs(corner.height()) / 2, r.height() / 2));
    shape(path, true, true);
}

void Canvas::ellipse(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(filledBox(box));
    shape(path, true, true);
}

void Canvas::arc(const QRectF& logicalBox, QPointF logicalStart, QPointF logicalEnd, ArcKind kind) {
    // GDI goes anticlockwise as the picture shows it: the arc is laid out in the image's
    // pixels where the mapping only scales, so that a flipped axis does not turn it round.
    const bool straight = toImage.m12() == 0 && toImage.m21() == 0;
    const QTransform saved = toImage;
    const QRectF box = (straight ? toImage.mapRect(logicalBox) : logicalBox).normalized();
    const QPointF start = straight ? toImage.map(logicalStart) : logicalStart;
    const QPointF end = straight ? toImage.map(logicalEnd) : logicalEnd;
    if (box.isEmpty())
        return;
    const QPointF c = box.center();
    const qreal rx = box.width() / 2, ry = box.height() / 2;
    // The angle of the point where the line from the centre meets the ellipse, as Qt
    // measures it on the ellipse drawn from a circle.
    const auto angle = [&](QPointF p) {
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const qreal from = angle(start);
    qreal sweep = std::fmod(angle(end) - from + 720, 360);
    if (sweep == 0)
        sweep = 360;
    QPainterPath path;
    if (kind == Pie)
        path.moveTo(c);
    else
        path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (kind != Arc)
        path.closeSubpath();
    const qreal width = state.pen.width;
    if (straight) {
        state.pen.width *= std::hypot(toImage.m11(), toImage.m12());
        toImage = QTransform();
    }
    shape(path, kind != Arc, true);
    toImage = saved;
    state.pen.width = width;
}

void Canvas::fill(const QRectF& box) {
    if (m_recording)
        return;
    const Pen pen = state.pen;
    state.pen.style = 5;
    rectangle(box);
    state.pen = pen;
}

void Canvas::text(QPointF at, const QString& text, const std::vector<qreal>& advances,
                  std::optional<QRectF> opaqueBox) {
    const bool updatePosition = state.textAlign & 1;
    if (updatePosition)
        at = state.position;
    if (!m_painter || text.isEmpty()) {
        return;
    }
    const qreal scaleX = std::hypot(toImage.m11(), toImage.m12());
    const qreal scaleY = std::hypot(toImage.m21(), toImage.m22());
    QFont font;
    // A letter the font lacks is not looked for in every other font: fontconfig's search
    // keeps what it finds for good (found by fuzz_picture), and GDI does not look either.
    font.setStyleHint(styleHint(state.font.pitchAndFamily), QFont::NoFontMerging);
    if (const QString name = family(state.font.face); !name.isEmpty())
        font.setFamily(name);
    font.setWeight(
        QFont::Weight(std::clamp(state.font.weight == 0 ? 400 : state.font.weight, 100, 900)));
    font.setItalic(state.font.italic);
    font.setUnderline(state.font.underline);
    font.setStrikeOut(state.font.strikeOut);
    const qreal dpi = m_painter->device()->logicalDpiY();
    qreal pixels = std::abs(state.font.height) * scaleY;
    if (state.font.height == 0)
        pixels = 16; // GDI's default font, about twelve points
    if (state.font.height > 0) {
        // A cell's height: the letters' is what is left of it without the internal leading.
        font.setPointSizeF(100 * 72 / dpi);
        const QFontMetricsF probe(font, m_painter->device());
        pixels *= 100 / std::max<qreal>(1, probe.ascent() + probe.descent());
    }
    // Letters of a ten-thousandth of a pixel, or of miles, are not drawn.
    if (!(pixels >= 0.5 && pixels <= 20000))
        return;
    font.setPointSizeF(pixels * 72 / dpi);
    const QFontMetricsF metrics(font, m_painter->device());
    qreal width = 0;
    if (!advances.empty())
        for (qsizetype i = 0; i < text.size(); ++i)
            width += size_t(i) < advances.size() ? advances[size_t(i)] * scaleX : 0;
    else
        width = metrics.horizontalAdvance(text);
    qreal x = 0, y = 0;
    switch (state.textAlign & 6) {
    case 2:
        x = -width;
        break;
    case 6:
        x = -width / 2;
        break;
    default:
        break;
    }
    switch (state.textAlign & 24) {
    case 8:
        y = -metrics.descent();
        break;
    case 24:
        break;
    default:
        y = metrics.ascent();
    }
    const QPointF anchor = toImage.map(at);
    // In floating point: an EMF's escapement may be the least 32-bit integer.
    const QTransform placed =
        QTransform::fromTranslate(anchor.x(), anchor.y()).rotate(-(state.font.escapement / 10.0));
    const QRectF cell(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    if (!afford(placed.mapRect(cell)))
        return;
    if (opaqueBox) {
        m_painter->setTransform(toImage * m_toPainter);
        m_painter->fillRect(opaqueBox->normalized(), state.backColour);
    }
    m_painter->setTransform(placed * m_toPainter);
    if (state.opaque)
        m_painter->fillRect(cell, state.backColour);
    m_painter->setFont(font);
    m_painter->setPen(state.textColour);
    if (advances.empty()) {
        m_painter->drawText(QPointF(x, y), text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            m_painter->drawText(QPointF(x, y), QString(text[i]));
            x += size_t(i) < advances.size() ? advances[size_t(i)] * scaleX : 0;
        }
    }
    if (updatePosition && scaleX > 0)
        state.position.rx() += width / scaleX;
}

void Canvas::image(const QRectF& target, const QImage& picture, QRectF source) {
    if (m_recording || !m_painter || picture.isNull())
        return;
    source = source.normalized() & QRectF(picture.rect());
    if (source.isEmpty() || target.width() == 0 || target.height() == 0)
        return;
    if (!afford(toImage.mapRect(target)))
        return;
    const QImage piece =
        picture.copy(source.toAlignedRect()).mirrored(target.width() < 0, target.height() < 0);
    m_painter->setTransform(toImage * m_toPainter);
    m_painter->drawImage(target.normalized(), piece);
}

void Canvas::beginPath() {
    m_path = QPainterPath();
    m_recording = true;
}

void Canvas::closeFigure() {
    if (m_recording)
        m_path.closeSubpath();
}

void Canvas::abortPath() {
    m_path = QPainterPath();
    m_recording = false;
}

void Canvas::drawPath(bool fill, bool stroke) {
    m_recording = false;
    const QPainterPath path = m_path;
    m_path = QPainterPath();
    // The path is in the image's pixels already.
    const QTransform saved = toImage;
    const qreal penScale = std::hypot(toImage.m11(), toImage.m12());
    toImage = QTransform();
    const qreal width = state.pen.width;
    state.pen.width *= penScale;
    shape(path, fill, stroke);
    state.pen.width = width;
    toImage = saved;
}

void Canvas::clipTo(const QRectF& box) {
    if (!m_painter)
        return;
    m_painter->setTransform(toImage * m_toPainter);
    m_painter->setClipRect(box.normalized(), Qt::IntersectClip);
}

std::optional<QImage> Canvas::dib(QByteArrayView info, std::optional<QByteArrayView> pixels) {
    const Bytes in{info};
    if (!in.holds(0, 4))
        return std::nullopt;
    const quint32 headerSize = in.u32(0);
    qint64 width = 0, height = 0;
    int bitCount = 0;
    quint32 compression = 0, colours = 0, colourSize = 4;
    if (headerSize == 12) {
        if (!in.holds(0, 12))
            return std::nullopt;
        width = in.u16(4);
        height = in.u16(6);
        bitCount = in.u16(10);
        colourSize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (!in.holds(0, headerSize))
            return std::nullopt;
        width = in.s32(4);
        height = in.s32(8);
        bitCount = in.u16(14);
        compression = in.u32(16);
        colours = in.u32(32);
    } else {
        return std::nullopt;
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return std::nullopt;
    const qint64 rows = std::abs(height);
    if (bitCount <= 8 && colours == 0)
        colours = 1u << bitCount;
    qint64 tableBytes = qint64(colours) * colourSize;
    if (headerSize == 40 && compression == 3) // BI_BITFIELDS: the three masks after the header
        tableBytes += 12;
    if (!in.holds(headerSize, tableBytes))
        return std::nullopt;
    const QByteArrayView bits = pixels ? *pixels : info.sliced(headerSize + tableBytes);
    if (compression == 0 || compression == 3) {
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        // Divided, as the stride times the rows of a false header pass 64 bits.
        if (bitCount == 0 || stride > bits.size() / rows)
            return std::nullopt;
    } else if (compression != 1 && compression != 2) {
        return QImage(); // JPEG and PNG inside a DIB are for printers
    }
    if (beyondAllocationLimit(
            QSize(int(std::min<qint64>(width, 1 << 30)), int(std::min<qint64>(rows, 1 << 30)))))
        return std::nullopt;
    const qint64 cost = width * rows * 4;
    if (m_bitmapBytes + cost > allocationLimitBytes())
        return std::nullopt;
    m_bitmapBytes += cost;
    if (!m_painter)
        return QImage();
    // A BMP file: its own header in front of the DIB.
    const qint64 offset = 14 + headerSize + tableBytes;
    QByteArray bmp;
    bmp.reserve(offset + bits.size());
    bmp.append("BM", 2);
    const auto put = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xff));
    };
    put(quint32(std::min<qint64>(offset + bits.size(), 0xffffffff)));
    put(0);
    put(quint32(offset));
    bmp.append(info.first(headerSize + tableBytes));
    bmp.append(bits);
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace picture::metafile
