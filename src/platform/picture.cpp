#include "platform/picture.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

namespace platform {

namespace {

bool swapsSides(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The file is open by descriptor, so the reader sees no name to take the format from; left
// alone it would probe every format plugin, loading each with its libraries, on the first
// picture. The name's suffix is tried first, with only its own plugin (Qt otherwise asks
// every plugin about a format too); the contents decide when the suffix does not fit.
bool attach(QImageReader& reader, QFile& file, const QString& path) {
    reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setDevice(&file);
    if (reader.canRead())
        return true;
    reader.setFormat({});
    reader.setAutoDetectImageFormat(true);
    if (!file.seek(0))
        return false;
    reader.setDevice(&file);
    return reader.canRead();
}

} // namespace

QString picturePath(const QString& dir, const QString& name) {
    QString components = name;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return lookUpPath(dir, components.split(QLatin1Char('/')));
}

std::optional<PictureFile> readPictureHeader(const QString& path) {
    QFile file;
    if (openRegularFile(path, file) != OpenError::None)
        return std::nullopt;
    QImageReader reader;
    reader.setAutoTransform(true);
    if (!attach(reader, file, path))
        return std::nullopt;
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format that states no size in its header: decode once to learn it.
        const QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image.size().isEmpty() ? std::nullopt
                                      : std::optional(PictureFile{path, image.size()});
    }
    if (swapsSides(reader.transformation()))
        size.transpose();
    if (size.isEmpty())
        return std::nullopt;
    return PictureFile{path, size};
}

QImage decodePicture(const PictureFile& picture, QSize size) {
    if (size.isEmpty())
        return {};
    QFile file;
    if (openRegularFile(picture.path, file) != OpenError::None)
        return {};
    QImageReader reader;
    reader.setAutoTransform(true);
    if (!attach(reader, file, picture.path))
        return {};
    // The scaled size applies before the orientation is.
    const bool swaps = swapsSides(reader.transformation());
    const QSize stored = swaps ? size.transposed() : size;
    if (stored != (swaps ? picture.ownSize.transposed() : picture.ownSize))
        reader.setScaledSize(stored);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform
