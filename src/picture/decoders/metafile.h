// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Windows metafiles, WMF and EMF, share: the device context their records set up
// and the drawing into a QPainter. Both formats are read through the same canvas, which
// without a painter only checks the records, for the header.

#include "picture/decoders/decoders.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

class QPainter;

namespace picture::metafile {

// More records than this, and the file is refused: a picture of clip art has a few thousand.
constexpr qint64 mostRecords = 1'000'000;
constexpr int mostObjects = 65535;
constexpr int deepestSave = 1000;

// Little-endian numbers in the file's bytes, read only where the caller has checked that
// they are there.
struct Bytes {
    QByteArrayView data;
    bool holds(qint64 at, qint64 count) const {
        return at >= 0 && count >= 0 && at <= data.size() && count <= data.size() - at;
    }
    quint16 u16(qint64 at) const { return quint16(littleEndianAt(data, at, 2)); }
    qint16 s16(qint64 at) const { return qint16(u16(at)); }
    quint32 u32(qint64 at) const { return littleEndianAt(data, at, 4); }
    qint32 s32(qint64 at) const { return qint32(u32(at)); }
    float f32(qint64 at) const {
        const quint32 bits = u32(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The whole file, when it is within what the loader may hold.
std::optional<QByteArray> wholeFile(QIODevice& file);

// The image a metafile is drawn into: transparent, at 96 dots an inch as its sizes are.
QImage canvasImage(QSize size);

// A COLORREF: red in the low byte.
inline QColor colourRef(quint32 value) {
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

struct Pen {
    quint32 style = 0; // as GDI numbers them, caps and joins in the high bits
    qreal width = 0;   // logical units; 0 is one pixel
    QColor colour = Qt::black;
};

struct Brush {
    quint32 style = 0; // BS_SOLID, BS_NULL, ...; hatched ones are drawn solid
    QColor colour = Qt::white;
    QImage pattern;
};

struct Font {
    qreal height = 0; // logical units: negative for the letters' height, positive for the cell's
    qreal width = 0;
    int escapement = 0; // tenths of a degree, anticlockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;
    int pitchAndFamily = 0; // FF_ROMAN, FF_SWISS, ... in the high half
    QString face;
};

struct Object {
    enum Kind { Pen, Brush, Font, Other } kind = Other;
    metafile::Pen pen;
    metafile::Brush brush;
    metafile::Font font;
};

// GDI's device context, as far as the records drawn use it.
struct State {
    Pen pen;
    Brush brush;
    Font font;
    QColor textColour = Qt::black;
    QColor backColour = Qt::white;
    bool opaque = true; // SETBKMODE: OPAQUE, GDI's default
    Qt::FillRule fillRule = Qt::OddEvenFill;
    quint32 textAlign = 0;
    QPointF position;
    int mapMode = 1; // MM_TEXT
    QPointF windowOrigin;
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin;
    QSizeF viewportExtent{1, 1};
    QTransform world;
};

// Text in a font's character set: Windows-1251 for the Cyrillic one and for the default
// one (a Russian Windows's), Latin-1 for the rest.
QString text(QByteArrayView bytes, int charset);

class Canvas {
public:
    // painter may be null: the records are then only checked. toPainter takes the canvas's
    // pixels to painter's own coordinates.
    Canvas(QPainter* painter, QSize size, const QTransform& toPainter = {});
    // A file may end with states still saved; the painter is left as it was given.
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool drawing() const { return m_painter != nullptr; }
    // Set by the format before each record that draws: logical units to the image's pixels.
    QTransform toImage;
    State state;
    std::vector<std::optional<Object>> objects;

    // Why the picture is refused: the drawing went past its cost, or a bitmap past its limit.
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    bool save();
    bool restore(int relative);

    void select(const Object& object);

    void moveTo(QPointF to);
    void lineTo(QPointF to);
    // Points from the current position on, as lines or as Bézier curves of three each.
    void polyTo(const QPolygonF& points, bool bezier);
    // Each polygon closed and filled, or each line open.
    void polys(const std::vector<QPolygonF>& polys, bool closed, bool bezier = false);
    void rectangle(const QRectF& box);
    // box, normalised, as GDI fills it with the pen now selected.
    QRectF filledBox(const QRectF& box) const;
    void roundRect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    enum ArcKind { Arc, Chord, Pie };
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    // A rectangle filled with the brush alone, as PATBLT does.
    void fill(const QRectF& box);
    void text(QPointF at, const QString& text, const std::vector<qreal>& advances,
              std::optional<QRectF> opaqueBox);
    // An embedded bitmap's rectangle source (in its pixels, from its top) into target.
    void image(const QRectF& target, const QImage& image, QRectF source);

    void beginPath();
    void endPath() { m_recording = false; }
    void closeFigure();
    void abortPath();
    void drawPath(bool fill, bool stroke);
    void clipTo(const QRectF& box);

    // A DIB, its header and colours in info and its pixels in bits (or after them in info,
    // when bits is nothing), as an image; a null image when the bitmap is of a kind not
    // drawn, or only checked; nothing when it is broken or beyond the limit.
    std::optional<QImage> dib(QByteArrayView info, std::optional<QByteArrayView> bits);

private:
    void shape(const QPainterPath& path, bool fill, bool stroke);
    bool afford(const QRectF& deviceBox);
    QPen pen() const;
    QBrush brush() const;

    QPainter* m_painter;
    QTransform m_toPainter;
    QRectF m_bounds;
    qint64 m_pixelBudget;
    qint64 m_bitmapBytes = 0;
    bool m_failed = false;
    std::vector<State> m_saved;
    QPainterPath m_path; // in the image's pixels, as GDI keeps a path in device units
    bool m_recording = false;
};

// The picture drawn at size by play(canvas), which tells whether the records were sound;
// nothing where they were not or the image cannot be had.
template <typename Play> DecodeResult drawnAt(QSize size, Play play) {
    if (beyondAllocationLimit(size))
        return {};
    QImage image = canvasImage(size);
    if (image.isNull())
        return {};
    bool sound;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        Canvas canvas(&painter, size);
        sound = play(canvas);
    }
    if (!sound)
        return {};
    return {Decoded::Done, std::move(image)};
}

// The picture drawn by play(canvas, size) onto painter in target and clipped to it, as
// vectors; size is what target covers of the painter's device, so that the cost is bounded as
// drawnAt's is. False, with nothing drawn, where the records were not sound.
template <typename Play> bool drawnOnto(QPainter& painter, const QRectF& target, Play play) {
    const QRectF device = painter.deviceTransform().mapRect(target);
    const QSize size(int(std::ceil(device.width())), int(std::ceil(device.height())));
    if (size.isEmpty() || beyondAllocationLimit(size))
        return false;
    {
        // A rehearsal into a recording, so that a file found unsound or too costly part way
        // leaves nothing half drawn, as a picture that cannot be decoded shows nothing.
        QPicture rehearsal;
        QPainter recorder(&rehearsal);
        Canvas canvas(&recorder, size);
        if (!play(canvas, size))
            return false;
    }
    const QTransform toPainter =
        QTransform::fromScale(target.width() / size.width(), target.height() / size.height()) *
        QTransform::fromTranslate(target.left(), target.top()) * painter.worldTransform();
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    bool sound;
    {
        Canvas canvas(&painter, size, toPainter);
        sound = play(canvas, size);
    }
    painter.restore();
    return sound;
}

} // namespace picture::metafile
