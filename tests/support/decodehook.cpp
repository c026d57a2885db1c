// SPDX-License-Identifier: GPL-3.0-or-later
#include "decodehook.h"

#include <QColor>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QList>
#include <QSize>
#include <QVariant>
#include <QtPlugin>

namespace testsupport {

namespace {

// Gives Qt an image format whose file is one line of text and whose reader calls a function of the
// test's when the size is asked for and just before the pixels are made. Qt finds the plugin by
// format name or leading bytes, and the handler it creates peeks at the size, so the bytes stay
// for the decode. The function sits in one variable shared by all handlers: a second DecodeHook
// replaces the first one's, and the destructor of either clears it.
std::function<void(DecodeHook::Stage)> hookHandler;

constexpr char magic[] = "HOOK ";

void call(DecodeHook::Stage stage) {
    if (hookHandler)
        hookHandler(stage);
}

// "HOOK 300 200\n": the size, and nothing else; the pixels are all one colour.
class HookHandler : public QImageIOHandler {
public:
    static bool canRead(QIODevice* device) { return device && device->peek(5) == magic; }

    bool canRead() const override {
        if (!canRead(device()))
            return false;
        setFormat("hook");
        return true;
    }

    bool read(QImage* image) override {
        const QSize size = m_scaledSize.isValid() ? m_scaledSize : ownSize();
        if (size.isEmpty())
            return false;
        // Runs before the image exists, so the test sees the moment when the pixels are still
        // awaited.
        call(DecodeHook::Stage::Pixels);
        *image = QImage(size, QImage::Format_RGB32);
        image->fill(QColor(200, 40, 40));
        device()->readAll();
        return true;
    }

    bool supportsOption(ImageOption option) const override {
        return option == Size || option == ScaledSize;
    }

    QVariant option(ImageOption option) const override {
        if (option == Size) {
            // Runs at each query for the size, so one picture may report Header more than once.
            call(DecodeHook::Stage::Header);
            return ownSize();
        }
        return option == ScaledSize ? QVariant(m_scaledSize) : QVariant();
    }

    void setOption(ImageOption option, const QVariant& value) override {
        if (option == ScaledSize)
            m_scaledSize = value.toSize();
    }

private:
    QSize ownSize() const {
        // "HOOK 300 200\n" gives the fields HOOK, 300 and 200. With any other number of fields the
        // size is invalid, and read() then fails unless a scaled size was set.
        const QList<QByteArray> fields = device()->peek(64).split('\n').value(0).split(' ');
        return fields.size() == 3 ? QSize(fields[1].toInt(), fields[2].toInt()) : QSize();
    }

    QSize m_scaledSize;
};

} // namespace

} // namespace testsupport

class DecodeHookPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "decodehook.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (format == "hook")
            return CanRead;
        // With no format named, the leading bytes decide; a different name is refused without a
        // look at them.
        return format.isEmpty() && testsupport::HookHandler::canRead(device) ? CanRead
                                                                             : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new testsupport::HookHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

Q_IMPORT_PLUGIN(DecodeHookPlugin)

namespace testsupport {

QByteArray hookPicture(int width, int height) {
    return magic + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
}

DecodeHook::DecodeHook(std::function<void(Stage)> handler) { hookHandler = std::move(handler); }

DecodeHook::~DecodeHook() { hookHandler = nullptr; }

} // namespace testsupport

#include "decodehook.moc"
