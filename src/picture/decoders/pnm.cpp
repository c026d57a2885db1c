// SPDX-License-Identifier: GPL-3.0-or-later
// Binary PBM, PGM and PPM, read a row at a time. The plain (text) kinds are left to Qt's
// plugin: they are small, or they would not be text.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <vector>

namespace picture {

namespace {

struct Pnm {
    char kind = 0; // '4' bitmap, '5' grey, '6' colour
    int width = 0;
    int height = 0;
    int maxValue = 1;
};

// The next number of the header, past white space and comments; -1 when there is none.
qint64 number(QIODevice& file) {
    char c = 0;
    for (;;) {
        if (!file.getChar(&c))
            return -1;
        if (c == '#') {
            while (c != '\n' && c != '\r')
                if (!file.getChar(&c))
                    return -1;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            break;
        }
    }
    if (c < '0' || c > '9')
        return -1;
    qint64 value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 0x7fffffff)
            return -1;
        if (!file.getChar(&c))
            return value;
    }
    // The one white-space character after the last number ends the header; anything else
    // belongs to no sound file.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' ? value : -1;
}

// The header, the device left at the first row; nothing when it is not sound.
std::optional<Pnm> readPnm(QIODevice& file) {
    const QByteArray magic = file.read(2);
    if (magic.size() < 2 || magic[0] != 'P' || magic[1] < '4' || magic[1] > '6')
        return std::nullopt;
    Pnm pnm;
    pnm.kind = magic[1];
    const qint64 width = number(file);
    const qint64 height = number(file);
    const qint64 maxValue = pnm.kind == '4' ? 1 : number(file);
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 65535)
        return std::nullopt;
    pnm.width = int(width);
    pnm.height = int(height);
    pnm.maxValue = int(maxValue);
    return pnm;
}

// The binary kinds of PBM, PGM and PPM; the text kinds are left to Qt's plugin.
bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(3);
    return start.size() == 3 && start[0] == 'P' && start[1] >= '4' && start[1] <= '6' &&
           QByteArrayView(" \t\n\r#").contains(start[2]);
}

std::optional<StoredPicture> header(QIODevice& file) {
    const auto pnm = readPnm(file);
    if (!pnm)
        return std::nullopt;
    return StoredPicture{QSize(pnm->width, pnm->height), 1};
}

DecodeResult decode(QIODevice& file, QSize size) {
    const auto pnm = readPnm(file);
    if (!pnm)
        return {};
    const int samples = pnm->kind == '6' ? 3 : 1;
    const int bytes = pnm->maxValue > 255 ? 2 : 1;
    const qint64 stride =
        pnm->kind == '4' ? (qint64(pnm->width) + 7) / 8 : qint64(pnm->width) * samples * bytes;
    // All the rows must be there, so that a file cut short is refused before any is decoded.
    if (file.pos() + stride * pnm->height > file.size())
        return {};
    std::vector<unsigned char> line(static_cast<size_t>(stride));
    std::vector<QRgb> row(static_cast<size_t>(pnm->width));
    std::vector<int> level(static_cast<size_t>(pnm->maxValue) + 1);
    for (size_t v = 0; v < level.size(); ++v)
        level[v] = static_cast<int>(v * 255 / static_cast<size_t>(pnm->maxValue));
    const auto sample = [&](const unsigned char* at) {
        const int value = bytes == 2 ? qFromBigEndian<quint16>(at) : at[0];
        return level[static_cast<size_t>(std::min(value, pnm->maxValue))];
    };
    RowScaler scaler(QSize(pnm->width, pnm->height), size, true, true);
    for (int y = 0; y < pnm->height; ++y) {
        if (file.read(reinterpret_cast<char*>(line.data()), stride) != stride)
            return {};
        const unsigned char* in = line.data();
        QRgb* out = row.data();
        if (pnm->kind == '4') {
            for (int x = 0; x < pnm->width; ++x)
                out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        } else if (samples == 3 && bytes == 1 && pnm->maxValue == 255) { // the usual kind
            for (int x = 0; x < pnm->width; ++x, in += 3)
                out[x] = qRgb(in[0], in[1], in[2]);
        } else if (samples == 1) {
            for (int x = 0; x < pnm->width; ++x) {
                const int g = sample(in + x * bytes);
                out[x] = qRgb(g, g, g);
            }
        } else {
            for (int x = 0; x < pnm->width; ++x, in += 3 * bytes)
                out[x] = qRgb(sample(in), sample(in + bytes), sample(in + 2 * bytes));
        }
        scaler.addRow(y, 0, row.data(), pnm->width);
    }
    return {Decoded::Done, scaler.result()};
}

} // namespace

const OwnDecoder pnmDecoder{"PNM", &recognises, &header, &decode};

} // namespace picture
