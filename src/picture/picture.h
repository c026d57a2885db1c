// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture loader: what a picture file is, read from its header, and its pixels decoded
// at the size they are shown. Formats are those of Qt's image plugins.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace picture {

struct PictureFile {
    QString path;
    // Upright, after the EXIF orientation is applied.
    QSize ownSize;
};

// The picture at path, from its header alone; nothing when it is missing, not a regular
// file, not a picture, or of zero size.
std::optional<PictureFile> readPictureHeader(const QString& path);

// The picture's pixels scaled to size (device pixels); a null image when they cannot be
// decoded.
QImage decodePicture(const PictureFile& picture, QSize size);

// path's name components, "\" and "/" alike, looked up from dir as files.h does.
QString picturePath(const QString& dir, const QString& name);

} // namespace picture
