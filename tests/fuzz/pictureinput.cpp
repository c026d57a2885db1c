#include "fuzzinput.h"

#include "platform/picture.h"

#include <QFile>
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

} // namespace

QString picture(QByteArrayView bytes) {
    const QString path = scratchFile(QStringLiteral("picture"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error("cannot write the input file");
    }
    const auto header = platform::readPictureHeader(path);
    if (!header)
        return {};
    if (header->ownSize.isEmpty())
        return QStringLiteral("a picture of no size");
    const QSize size = fitted(header->ownSize, roomWidth, roomHeight);
    const QImage image = platform::decodePicture(*header, size);
    if (!image.isNull() && image.size() != size)
        return QStringLiteral("decoded at %1x%2 instead of %3x%4")
            .arg(image.width())
            .arg(image.height())
            .arg(size.width())
            .arg(size.height());
    return {};
}

} // namespace fuzzinput
