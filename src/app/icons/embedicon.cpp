// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: turns the icon's PNG files into a C++ header of raw pixels, so that the program
// shows its icon without loading an image decoder at start-up.
//   mctest_embedicon OUTPUT.h ICON.png...
#include "platform/savefile.h"

#include <QImage>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.h ICON.png...\n", argv[0]);
        return 2;
    }
    // Whole or not at all: a header cut short by a full disk would stay, newer than its icons.
    platform::SaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(output.errorString()));
        return 1;
    }
    QTextStream out(&output);
    out << "// Generated from the icon's PNG files by mctest_embedicon; do not edit.\n"
        << "#pragma once\n\n#include \"forms/controls.h\"\n\n#include <array>\n\n";
    QStringList entries;
    for (int i = 2; i < argc; ++i) {
        const QImage image =
            QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "%s: not a square picture\n", argv[i]);
            return 1;
        }
        const QString name = QStringLiteral("iconPixels%1").arg(image.width());
        out << "inline constexpr std::uint32_t " << name << "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                out << ((x + y * image.width()) % 8 == 0 ? "\n    " : " ") << "0x"
                    << QString::number(line[x], 16).rightJustified(8, QLatin1Char('0')) << "u,";
        }
        out << "\n};\n\n";
        entries.append(QStringLiteral("forms::IconPixels{%1, %2}").arg(image.width()).arg(name));
    }
    out << "inline constexpr std::array<forms::IconPixels, " << entries.size()
        << "> programIcon = {\n    " << entries.join(QStringLiteral(",\n    ")) << ",\n};\n";
    out.flush();
    const auto failure = out.status() == QTextStream::Ok ? output.commit() : output.errorString();
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(*failure));
        return 1;
    }
    return 0;
}
