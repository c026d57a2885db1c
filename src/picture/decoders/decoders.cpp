// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/decoders.h"

#include <QIODevice>
#include <QTransform>

namespace picture {

namespace {

// Adding a format: its decoder in a file of its own, and a row here.
const OwnDecoder* const ownDecoders[] = {&bmpDecoder,  &gifDecoder, &tiffDecoder,
                                         &webpDecoder, &pnmDecoder, &pngDecoder,
                                         &wmfDecoder,  &emfDecoder, &curDecoder};

// The rows are asked in table order and the first to recognise the file wins, so order matters
// where two would claim the same bytes. Each recogniser has to leave the device at its start, as
// the next one reads from there. A null result means that no row claims the file.
const OwnDecoder* ownDecoderFor(QIODevice& file) {
    for (const OwnDecoder* own : ownDecoders)
        if (own->recognises(file))
            return own;
    return nullptr;
}

// The header by the decoder for the file's format, the device left at its start; or why it
// is not sound.
std::optional<StoredPicture> ownHeader(const OwnDecoder& own, QIODevice& file,
                                       QString* reason = nullptr) {
    // The tests run from the header itself to the device, and the first that fails gives the
    // reason. The size is tested before the decoder's own refusal, so an empty or too large
    // picture is reported as such even when it also carries a refusal. The seek comes last and is
    // tried only for a picture otherwise accepted.
    auto stored = own.header(file);
    QString why;
    if (!stored)
        why = QStringLiteral("заголовок файла %1 повреждён или обрезан")
                  .arg(QLatin1String(own.format));
    else if (stored->size.isEmpty())
        why = QStringLiteral("у картинки нулевой размер");
    else if (beyondAllocationLimit(stored->size))
        why = tooLarge(stored->size);
    else if (!stored->refusal.isEmpty())
        why = stored->refusal;
    else if (!file.seek(0))
        why = QStringLiteral("файл не читается");
    if (why.isEmpty())
        return stored;
    if (reason)
        *reason = why;
    return std::nullopt;
}

OwnHeader header(QIODevice& file) {
    if (svgRecognised(file))
        return svgHeader(file);
    const OwnDecoder* own = ownDecoderFor(file);
    if (!own) {
        // Only files that no row claims get this far, so a JPEG is refused here but not decoded.
        if (auto why = jpegRefusal(file))
            return {Decoded::Broken, {}, *why};
        return {};
    }
    QString reason;
    const auto stored = ownHeader(*own, file, &reason);
    if (!stored)
        return {Decoded::Broken, {}, reason};
    // The size given out is the upright one: 400x300 stored with orientation 6 is reported as
    // 300x400.
    return {Decoded::Done,
            swapsSides(stored->orientation) ? stored->size.transposed() : stored->size,
            {}};
}

OwnImage decode(QIODevice& file, QSize size) {
    if (svgRecognised(file))
        return svgDecode(file, size);
    const OwnDecoder* own = ownDecoderFor(file);
    if (!own)
        return {jpegRefusal(file) ? Decoded::Broken : Decoded::NotHandled, {}};
    const auto stored = ownHeader(*own, file);
    if (!stored)
        return {Decoded::Broken, {}};
    // The decoder works in the stored orientation; the small image is turned.
    const bool turned = swapsSides(stored->orientation);
    // For 300x400 asked with orientation 6 the decoder makes 400x300, which upright then turns
    // into 300x400.
    DecodeResult decoded = own->decode(file, turned ? size.transposed() : size);
    if (decoded.status != Decoded::Done)
        return {decoded.status, {}};
    QImage image = upright(decoded.image, stored->orientation);
    // A decoder that returns other dimensions counts as broken, so Done means exactly the size
    // asked for.
    if (image.size() != size)
        return {Decoded::Broken, {}};
    return {Decoded::Done, std::move(image)};
}

bool draw(QIODevice& file, QPainter& painter, const QRectF& target) {
    if (svgRecognised(file))
        return false;
    const OwnDecoder* own = ownDecoderFor(file);
    // ownHeader is called for its checks and for rewinding the device, which the draw function
    // expects at its start.
    if (!own || !own->draw || !ownHeader(*own, file))
        return false;
    return own->draw(file, painter, target);
}

} // namespace

QByteArray readUpTo(QIODevice& file, qint64 most) {
    // At position 90 of a 100-byte file, a most of 64 becomes 10. A position past the end gives 0
    // instead of a negative count.
    if (!file.isSequential())
        most = std::min(most, std::max<qint64>(file.size() - file.pos(), 0));
    return file.read(most);
}

int exifOrientation(const QByteArray& block) {
    // Offsets in the block count from the TIFF header, so the prefix has to go first.
    const QByteArray exif = block.startsWith(QByteArrayView("Exif\0\0", 6)) ? block.mid(6) : block;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return 1;
    // Returns -1 outside the block. That carries through: a directory of -1 makes entries -1, and
    // the loop does not run.
    const auto at = [&](qsizetype offset, int bytes) -> qint64 {
        if (offset < 0 || offset + bytes > exif.size())
            return -1;
        return little ? littleEndianAt(exif, offset, bytes) : bigEndianAt(exif, offset, bytes);
    };
    const qint64 directory = at(4, 4);
    const qint64 entries = at(directory, 2);
    for (qint64 i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow a 2-byte count: with the directory at 8, the second entry is
        // at 22 and its value at 30.
        const qint64 entry = directory + 2 + 12 * i;
        if (at(entry, 2) == 0x0112 && at(entry + 2, 2) == 3) {
            const qint64 value = at(entry + 8, 2);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
        // The claimed count can exceed what the block holds; the first entry outside it ends the
        // search.
        if (at(entry, 2) < 0)
            break;
    }
    return 1;
}

QImage upright(const QImage& image, int orientation) {
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        // A quarter turn and then a mirroring together swap x and y; orientation 7 mirrors the
        // other way, giving the opposite diagonal.
        return image.transformed(quarter).mirrored(true, false);
    case 6:
        return image.transformed(quarter);
    case 7:
        return image.transformed(quarter).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace picture

extern "C" const picture::DecoderModule mctest_decoder_module{&picture::header, &picture::decode,
                                                              &picture::draw};
