// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/picture.h"

#include "picture/decoders/module.h"
#include "picture/description.h"
#include "picture/picturedata.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

namespace picture {

namespace {

bool turnsSides(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The file is open by descriptor, so the reader sees no name to take the format from; left
// alone it would probe every format plugin, loading each with its libraries, on the first
// picture. The name's suffix is tried first, with only its own plugin (Qt otherwise asks
// every plugin about a format too); the contents decide when the suffix does not fit.
bool attach(QImageReader& reader, QFile& file, const QString& path) {
    // Qt's SVG plugin would follow the file names the picture gives; SVG is drawn only by
    // the decoders' module, from the picture's own bytes. MNG is not taken at all: libmng,
    // under Qt's plugin, allocates gigabytes for a small crafted file, by sizes its header
    // does not tell (found by fuzz_picture).
    const auto allowed = [&reader] {
        return reader.canRead() && !reader.format().startsWith("svg") && reader.format() != "mng";
    };
    reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setDevice(&file);
    if (allowed())
        return true;
    reader.setFormat({});
    reader.setAutoDetectImageFormat(true);
    if (!file.seek(0))
        return false;
    reader.setDevice(&file);
    return allowed();
}

// Counts the warnings of Qt's JPEG decoder while it lives. libjpeg reports a file cut short
// or spoiled only so ("Premature end of JPEG file", "Corrupt JPEG data"), and still hands
// over an image with the missing part filled in grey.
class DecoderWarnings {
public:
    DecoderWarnings() : m_previous(qInstallMessageHandler(&record)) { active = this; }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;
    ~DecoderWarnings() {
        active = nullptr;
        qInstallMessageHandler(m_previous);
    }
    int count() const { return m_count; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && context.category &&
            QLatin1String(context.category) == QLatin1String("qt.gui.imageio.jpeg")) {
            ++active->m_count;
            return;
        }
        if (active->m_previous)
            active->m_previous(type, context, text);
    }

    static inline DecoderWarnings* active = nullptr;
    QtMessageHandler m_previous;
    int m_count = 0;
};

// The formats whose Qt readers take a file cut short for a whole one, or a length beyond it
// as it stands, and their checks. Of the rest, the JPEG reader says so in its warnings and
// the others fail.
bool pixelDataComplete(const QByteArray& format, const QString& path) {
    if (format != "xbm" && format != "png")
        return true;
    QFile file;
    if (platform::openRegularFile(path, file) != platform::OpenError::None)
        return false;
    return format == "xbm" ? xbmComplete(file) : pngChunksWithinFile(file);
}

} // namespace

QString picturePath(const QString& dir, const QString& name) {
    QString components = name;
    components.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return platform::lookUpPath(dir, components.split(QLatin1Char('/')));
}

std::optional<PictureFile> readPictureHeader(const QString& path, QString* reason) {
    const auto none = [reason](const QString& why) -> std::optional<PictureFile> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    const QString zeroSize = QStringLiteral("у картинки нулевой размер");
    QFile file;
    if (platform::openRegularFile(path, file) != platform::OpenError::None)
        return none(QStringLiteral("файл не открывается"));
    // From the file opened for the header: its metadata blocks alone, no pixels.
    const QString description = readDescription(file);
    if (!file.seek(0))
        return none(QStringLiteral("файл не читается"));
    const OwnHeader own = decoderModule().header(file);
    if (own.status == Decoded::Broken)
        return none(own.reason);
    if (own.status == Decoded::Done)
        return PictureFile{path, own.size, description};
    QImageReader reader;
    reader.setAutoTransform(true);
    if (!attach(reader, file, path))
        return none(QStringLiteral("файл не картинка или её формат не поддерживается"));
    // Before Qt's reader reads the header: libpng allocates what a text chunk before the
    // pixels claims, gigabytes for a file of a few hundred bytes.
    if (reader.format() == "png" &&
        (!pngChunksWithinFile(file, PngChunks::BeforePixels) || !file.seek(0)))
        return none(QStringLiteral("картинка повреждена"));
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format that states no size in its header: decode once to learn it.
        const QImage image = reader.read();
        if (image.isNull())
            return none(QStringLiteral("картинка повреждена"));
        if (image.size().isEmpty())
            return none(zeroSize);
        return PictureFile{path, image.size(), description};
    }
    if (turnsSides(reader.transformation()))
        size.transpose();
    if (size.isEmpty())
        return none(zeroSize);
    // Qt's readers check only the image they make, which is the shown size for some; the
    // time goes by the picture's own.
    if (beyondAllocationLimit(size))
        return none(tooLarge(size));
    return PictureFile{path, size, description};
}

QImage decodePicture(const PictureFile& picture, QSize size) {
    if (size.isEmpty())
        return {};
    QFile file;
    if (platform::openRegularFile(picture.path, file) != platform::OpenError::None)
        return {};
    OwnImage own = decoderModule().decode(file, size);
    if (own.status == Decoded::Broken)
        return {};
    if (own.status == Decoded::Done)
        return std::move(own.image);
    if (!file.seek(0))
        return {};
    QImageReader reader;
    reader.setAutoTransform(true);
    if (!attach(reader, file, picture.path))
        return {};
    // The scaled size applies before the orientation is.
    const bool swaps = turnsSides(reader.transformation());
    const QSize stored = swaps ? size.transposed() : size;
    if (stored != (swaps ? picture.ownSize.transposed() : picture.ownSize))
        reader.setScaledSize(stored);
    if (!pixelDataComplete(reader.format(), picture.path))
        return {};
    QImage image;
    {
        const DecoderWarnings warnings;
        image = reader.read();
        if (warnings.count() > 0)
            return {};
    }
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool drawPictureVectors(const PictureFile& picture, QPainter& painter, const QRectF& target) {
    QFile file;
    if (platform::openRegularFile(picture.path, file) != platform::OpenError::None)
        return false;
    return decoderModule().draw(file, painter, target);
}

} // namespace picture
