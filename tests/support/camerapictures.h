// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures whose metadata hold what cameras write where a description goes (their stock
// wordings, their own make and model, their file names) or a real description, each written
// byte by byte here: a JPEG with EXIF in either byte order, GIFs with comments among their
// frames, BigTIFFs in either byte order. The picture and the checker tests share them.

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

struct CameraPicture {
    const char* name;
    QString fileName;
    QByteArray bytes;
    // The description the picture is read to carry; empty for none.
    QString description;
    // Whether the pixels load, so that the checker counts it among the pictures shown.
    bool loads;
};

std::vector<CameraPicture> cameraPictures();

} // namespace testsupport
