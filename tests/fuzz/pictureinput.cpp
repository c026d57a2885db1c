// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"
#include "picture/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace fuzzinput {

namespace {

QString scratchFile(const QString& name) {
    static const QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    return dir.filePath(name);
}

// The room Form1 leaves a picture under a one-line question with two answers.
constexpr int roomWidth = 390;
constexpr int roomHeight = 217;

// As Form1::showPicture fits it: proportions kept, first to the height, then to the width.
QSize fitted(QSize own, int maxW, int maxH) {
    const float ratio = static_cast<float>(own.width()) / static_cast<float>(own.height());
    QSize size = own;
    if (size.height() > maxH)
        size = QSize(static_cast<int>(std::nearbyint(static_cast<float>(maxH) * ratio)), maxH);
    if (size.width() > maxW)
        size = QSize(maxW, static_cast<int>(std::nearbyint(static_cast<float>(maxW) / ratio)));
    return size;
}

// The file as the window would take it under name: header, then pixels at the fitted size.
QString pictureNamed(const QString& name, QByteArrayView bytes) {
    const QString path = scratchFile(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error("cannot write the input file");
    }
    const auto header = picture::readPictureHeader(path);
    if (!header)
        return {};
    if (header->ownSize.isEmpty())
        return name + QStringLiteral(": a picture of no size");
    const QSize size = fitted(header->ownSize, roomWidth, roomHeight);
    const QImage image = picture::decodePicture(*header, size);
    if (!image.isNull() && image.size() != size)
        return name + QStringLiteral(": decoded at %1x%2 instead of %3x%4")
                          .arg(image.width())
                          .arg(image.height())
                          .arg(size.width())
                          .arg(size.height());
    return {};
}

} // namespace

QString picture(QByteArrayView bytes) {
    // The loader tries the plugin the name's suffix names, then the contents: once under the
    // suffix of the format the bytes look like (or a plugin's that will not fit), once with none.
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    const QString suffix = format.isEmpty() ? QStringLiteral("png") : QString::fromLatin1(format);
    for (const QString& name : {QStringLiteral("picture.") + suffix, QStringLiteral("picture")})
        if (const QString fault = pictureNamed(name, bytes); !fault.isEmpty())
            return fault;
    return {};
}

} // namespace fuzzinput
