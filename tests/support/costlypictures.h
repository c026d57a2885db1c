// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures whose headers ask for more than the loader lets a picture cost, and the SVG
// pictures that name files outside themselves.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace testsupport {

// How a JPEG's scans are laid out: libjpeg holds every coefficient of the first two.
enum class JpegScans { Progressive, OneComponentFirst, Interleaved };

// A JPEG of three components whose headers claim width x height, the luma sampled 2x2 or 1x1
// (then 4:4:4), its scan data that of a small picture: enough to judge its cost by, never
// to decode.
QByteArray jpegClaiming(int width, int height, JpegScans scans, bool subsampled = false);

// A PNG chunk: its data's size, its type, the data and their checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);

// A PNG of width x height of one colour, sound, its pixels deflated to little.
QByteArray flatPng(int width, int height);

// picture as an interlaced PNG of 8-bit RGB, which Qt does not write.
QByteArray interlacedPng(const QImage& picture);

// A PNG (not interlaced) whose header claims width x height over a few bytes of pixels.
QByteArray pngClaiming(int width, int height);

// bytes as gzip writes them.
QByteArray gzipped(const QByteArray& bytes);

// An SVG of width x height, blue, whose body (its elements, at the end) is given.
QByteArray svgOver(int width, int height, const QString& body);

// The <image> element of an SVG at x, y, width x height, of the picture href names.
QString svgImage(int x, int y, int width, int height, const QString& href);

} // namespace testsupport
