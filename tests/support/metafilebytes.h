// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Metafiles written record by record, for the tests and the benchmarks' clip art alike:
// little-endian numbers, as WMF and EMF both store them, and GDI's colour reference.
// Header-only, so that the benchmarks need none of the tests' library.

#include <QByteArray>
#include <QColor>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace metafilebytes {

struct Out {
    QByteArray bytes;
    Out& u16(int v) {
        bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        return *this;
    }
    Out& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
        return *this;
    }
    Out& i16s(std::initializer_list<int> values) {
        for (const int v : values)
            u16(v);
        return *this;
    }
    Out& i32s(std::initializer_list<int> values) {
        for (const int v : values)
            u32(std::uint32_t(v));
        return *this;
    }
    Out& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Out& raw(const QByteArray& more) {
        bytes.append(more);
        return *this;
    }
};

inline std::uint32_t colourRef(QColor c) {
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

} // namespace metafilebytes
