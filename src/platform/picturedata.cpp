// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picturedata.h"

#include <QIODevice>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// Reads n bytes little-endian; false at the end of the device.
bool readLE(QIODevice& device, int n, std::uint32_t& value) {
    unsigned char bytes[4] = {};
    if (device.read(reinterpret_cast<char*>(bytes), n) != n)
        return false;
    value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return true;
}

bool skip(QIODevice& device, qint64 n) {
    return device.seek(device.pos() + n) && device.pos() <= device.size();
}

// Data sub-blocks: a length byte, that many bytes, and so on up to a length of zero.
bool skipSubBlocks(QIODevice& device) {
    std::uint32_t length = 0;
    for (;;) {
        if (!readLE(device, 1, length))
            return false;
        if (length == 0)
            return true;
        if (!skip(device, length))
            return false;
    }
}

qint64 colourTableBytes(std::uint32_t packed) {
    return packed & 0x80 ? 3 * (qint64(2) << (packed & 7)) : 0;
}

} // namespace

bool gifFirstFrameComplete(QIODevice& device) {
    std::uint32_t packed = 0;
    // The signature, the screen's width and height, then its flags.
    if (!skip(device, 10) || !readLE(device, 1, packed) || !skip(device, 2) ||
        !skip(device, colourTableBytes(packed)))
        return false;
    std::uint32_t block = 0;
    for (;;) {
        if (!readLE(device, 1, block))
            return false;
        switch (block) {
        case 0x21: // an extension: its label, then its sub-blocks
            if (!skip(device, 1) || !skipSubBlocks(device))
                return false;
            break;
        case 0x2C: // an image: its place and size, its flags, its colours, then the LZW data
            if (!skip(device, 8) || !readLE(device, 1, packed) ||
                !skip(device, colourTableBytes(packed)) || !skip(device, 1))
                return false;
            return skipSubBlocks(device) && device.pos() <= device.size();
        default: // the trailer, or no GIF at all: no image before it
            return false;
        }
    }
}

bool bmpComplete(QIODevice& device) {
    std::uint32_t offBits = 0;
    std::uint32_t headerSize = 0;
    if (!skip(device, 10) || !readLE(device, 4, offBits) || !readLE(device, 4, headerSize))
        return false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    if (headerSize == 12) {
        if (!readLE(device, 2, width) || !readLE(device, 2, height) || !skip(device, 2) ||
            !readLE(device, 2, bitCount))
            return false;
    } else if (!readLE(device, 4, width) || !readLE(device, 4, height) || !skip(device, 2) ||
               !readLE(device, 2, bitCount) || !readLE(device, 4, compression) ||
               !readLE(device, 4, imageSize)) {
        return false;
    }
    // Rows top-down have a negative height.
    const qint64 rows = std::abs(qint64(static_cast<std::int32_t>(height)));
    const qint64 stride = (qint64(width) * bitCount + 31) / 32 * 4;
    qint64 pixelBytes = 0;
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: // alpha bit fields
        pixelBytes = stride * rows;
        break;
    case 1: // run-length encoded: the header gives the data's size, when it gives it
    case 2:
        pixelBytes = imageSize;
        break;
    default:
        return true;
    }
    return qint64(offBits) + pixelBytes <= device.size();
}

} // namespace platform
