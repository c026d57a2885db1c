// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/picturedata.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

namespace picture {

namespace {

// The value of the "#define NAME_suffix N" line; -1 when there is none.
qint64 defined(const QByteArray& text, const char* suffix) {
    const QRegularExpression line(QStringLiteral("#define\\s+\\S*%1\\s+(\\d+)").arg(suffix));
    const auto match = line.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

bool xbmComplete(QIODevice& device) {
    // The text of an XBM is some six bytes a pixel row's eight pixels; Qt reads no larger.
    const QByteArray text = device.read(std::min<qint64>(64 << 20, device.size()));
    const qsizetype open = text.indexOf('{');
    const qsizetype close = text.indexOf('}', open);
    if (open < 0 || close < 0)
        return false;
    const QByteArray head = text.left(open);
    const qint64 width = defined(head, "_width");
    const qint64 height = defined(head, "_height");
    if (width <= 0 || height <= 0)
        return false;
    // X10 bitmaps hold 16 pixels a value, X11 ones 8.
    const int bits = head.contains("short") ? 16 : 8;
    const qint64 values = (width + bits - 1) / bits * height;
    const QByteArrayView data = QByteArrayView(text).sliced(open, close - open);
    qint64 count = 0;
    for (qsizetype i = 0; i + 1 < data.size(); ++i)
        if (data[i] == '0' && (data[i + 1] == 'x' || data[i + 1] == 'X'))
            ++count;
    return count >= values;
}

bool pngChunksWithinFile(QIODevice& device, PngChunks which) {
    const qint64 size = device.size();
    qint64 at = 8; // the signature
    while (at + 12 <= size) {
        if (!device.seek(at))
            return false;
        const QByteArray head = device.read(8);
        if (head.size() != 8)
            return false;
        if (which == PngChunks::BeforePixels && head.mid(4) == "IDAT")
            return true;
        const qint64 length = qFromBigEndian<quint32>(head.constData());
        at += 12 + length;
        if (at > size)
            return false;
        if (head.mid(4) == "IEND")
            return true;
    }
    return false;
}

} // namespace picture
