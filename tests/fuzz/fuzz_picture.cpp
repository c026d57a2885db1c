// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as a picture file, through the header and the pixels at
// the fitted size.
#include "fuzzinput.h"
#include "picture/decoders/module.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The image plugins warn about every broken file; faults show as crashes, not as words.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    // Image plugins, and the fonts an SVG may ask for, need the application object.
    static QGuiApplication app(*argc, *argv);
    // Loaded now, once, so that what the plugins and the font database keep for the process's
    // lifetime is not taken for a leak of the first input that needs them.
    (void)QImageReader::supportedImageFormats();
    QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                   "<text y='8' font-size='8'>Я</text></svg>");
    QBuffer buffer(&svg);
    (void)QImageReader(&buffer, "svg").read();
    // The own decoders' module before the first input, so that libFuzzer counts its
    // coverage from the start.
    (void)picture::decoderModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString fault =
        fuzzinput::picture(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fault: %s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
