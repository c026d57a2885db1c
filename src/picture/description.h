// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The description a picture carries of itself, set by the teacher's own tools (Windows
// Explorer's Title, Subject and Comments, photo managers, GIMP, exiftool), read from the
// file's metadata alone: a screen reader names the picture by it.
//
// Fields, in the order they are taken (the first that holds a text wins):
//   1. a description: XMP dc:description (JPEG, PNG, TIFF, WebP), PNG's Description text,
//      GIF's comment, SVG's <desc>;
//   2. EXIF XPComment, then 3. EXIF XPSubject (Windows Explorer's Comments and Subject);
//   4. EXIF or TIFF ImageDescription (Windows Explorer writes its Title here too);
//   5. a title: XMP dc:title, PNG's Title text, SVG's <title>; then 6. EXIF XPTitle.
// A description says more than a title does, and Windows puts its Title into
// ImageDescription too, where it would hide the Comments.

#include <QString>

class QIODevice;

namespace picture {

// The description in the picture file at the device's start, trimmed; empty when it has
// none, or only a camera's or program's stock wording. The device is left anywhere.
QString readDescription(QIODevice& file);

// Whether text is one of the stock wordings that cameras and programs put where a
// description goes, no description of the picture: a maker's name and "DIGITAL CAMERA" or
// the like ("SANYO DIGITAL CAMERA", "KODAK Digital Still Camera"), a few programs' own, a
// camera's file or folder (IMG_1234.JPG, DCIM\100CANON\IMG_0001.JPG), or the camera's make
// or model as its EXIF gives them.
bool isStockWording(const QString& text, const QString& make = {}, const QString& model = {});

} // namespace picture
