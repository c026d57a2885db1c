// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture loader: what a picture file is, read from its header, and its pixels decoded
// at the size they are shown. The formats are those of the own decoders (decoders/: BMP,
// GIF, TIFF, WebP, interlaced PNG, binary PNM), streamed into the shown size, and of Qt's
// image plugins for the rest.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace picture {

struct PictureFile {
    QString path;
    // Upright, after the EXIF orientation is applied.
    QSize ownSize;
    // The picture's own description, from its metadata; empty when it has none.
    QString description;
};

// The picture at path, from its header alone; nothing when it is missing, not a regular
// file, not a picture, or of zero size. Then reason, when given, says which, in words for
// the checker's warning.
std::optional<PictureFile> readPictureHeader(const QString& path, QString* reason = nullptr);

// The picture's pixels scaled to size (device pixels); a null image when they cannot be
// decoded.
QImage decodePicture(const PictureFile& picture, QSize size);

// Draws the picture onto painter in target, clipped to it, as vectors where its format is
// drawn so (WMF, EMF); false, with nothing drawn, otherwise or where it cannot be, and then
// its pixels are for the caller to draw.
bool drawPictureVectors(const PictureFile& picture, QPainter& painter, const QRectF& target);

// path's name components, "\" and "/" alike, looked up from dir as files.h does.
QString picturePath(const QString& dir, const QString& name);

} // namespace picture
