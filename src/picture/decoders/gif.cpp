// SPDX-License-Identifier: GPL-3.0-or-later
// GIF, read here block by block and its LZW codes decoded here: the first frame, its rows
// scaled as they come, interlaced or not, on a transparent screen. giflib's decoder refuses
// what Qt's plugin and ImageMagick show: a code size of 9 to 11, and data that ends before
// the frame's last pixel.
#include "picture/decoders/decoders.h"
#include "picture/decoders/rowscaler.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace picture {

namespace {

bool recognises(QIODevice& file) {
    const QByteArray start = file.peek(6);
    return start == "GIF87a" || start == "GIF89a";
}

// The bytes, or nothing when the file ends before them.
std::optional<QByteArray> take(QIODevice& file, qint64 count) {
    QByteArray bytes = file.read(count);
    if (bytes.size() != count)
        return std::nullopt;
    return bytes;
}

int byteAt(const QByteArray& bytes, qsizetype at) { return static_cast<unsigned char>(bytes[at]); }

// A colour table of 2 << field entries, when flags say there is one.
std::optional<std::vector<QRgb>> colourTable(QIODevice& file, int flags) {
    if (!(flags & 0x80))
        return std::vector<QRgb>{};
    const auto table = take(file, 3 * (qint64(2) << (flags & 7)));
    if (!table)
        return std::nullopt;
    std::vector<QRgb> colours;
    for (qsizetype i = 0; i < table->size(); i += 3)
        colours.push_back(qRgb(byteAt(*table, i), byteAt(*table, i + 1), byteAt(*table, i + 2)));
    return colours;
}

struct Screen {
    QSize size;
    std::vector<QRgb> colours; // the global table; empty without one
};

std::optional<Screen> screen(QIODevice& file) {
    const auto head = take(file, 13);
    if (!head)
        return std::nullopt;
    const QSize size(int(littleEndianAt(*head, 6, 2)), int(littleEndianAt(*head, 8, 2)));
    auto colours = colourTable(file, byteAt(*head, 10));
    if (!colours)
        return std::nullopt;
    return Screen{size, std::move(*colours)};
}

std::optional<StoredPicture> header(QIODevice& file) {
    const auto gif = screen(file);
    if (!gif)
        return std::nullopt;
    StoredPicture stored;
    stored.size = gif->size;
    return stored;
}

struct Frame {
    QRect place;
    bool interlaced = false;
    int transparent = -1;
    int codeSize = 0;
    std::vector<QRgb> colours; // every index a code size gives, the transparent one clear
};

// Sub-blocks up to their terminator, each to block(bytes); false when the file ends first.
template <typename Block> bool subBlocks(QIODevice& file, Block&& block) {
    for (;;) {
        const auto length = take(file, 1);
        if (!length)
            return false;
        if (byteAt(*length, 0) == 0)
            return true;
        const auto bytes = take(file, byteAt(*length, 0));
        if (!bytes)
            return false;
        block(*bytes);
    }
}

// The first frame's descriptor, past the extensions before it, the device left at its data.
std::optional<Frame> firstFrame(QIODevice& file, const Screen& gif) {
    Frame frame;
    for (;;) {
        const auto introducer = take(file, 1);
        if (!introducer)
            return std::nullopt;
        if (*introducer == ",")
            break;
        if (*introducer != "!") // the trailer before any image, or no block at all
            return std::nullopt;
        const auto label = take(file, 1);
        if (!label)
            return std::nullopt;
        bool first = true;
        const bool control = byteAt(*label, 0) == 0xf9;
        if (!subBlocks(file, [&](const QByteArray& block) {
                if (control && first && block.size() >= 4)
                    frame.transparent = byteAt(block, 0) & 1 ? byteAt(block, 3) : -1;
                first = false;
            }))
            return std::nullopt;
    }
    const auto descriptor = take(file, 9);
    if (!descriptor)
        return std::nullopt;
    frame.place =
        QRect(int(littleEndianAt(*descriptor, 0, 2)), int(littleEndianAt(*descriptor, 2, 2)),
              int(littleEndianAt(*descriptor, 4, 2)), int(littleEndianAt(*descriptor, 6, 2)));
    const int flags = byteAt(*descriptor, 8);
    frame.interlaced = flags & 0x40;
    const auto local = colourTable(file, flags);
    const auto codeSize = take(file, 1);
    if (!local || !codeSize)
        return std::nullopt;
    frame.codeSize = byteAt(*codeSize, 0);
    // Codes of 12 bits at most leave room for a clear code of 11 bits' indices.
    if (frame.codeSize < 1 || frame.codeSize > 11)
        return std::nullopt;
    // Without a colour table every index is black, as ImageMagick shows such a file; so are
    // the indices past the table, which a code size above 8 can give.
    frame.colours.assign(size_t(1) << std::max(frame.codeSize, 8), qRgb(0, 0, 0));
    const std::vector<QRgb>& table = local->empty() ? gif.colours : *local;
    std::copy(table.begin(), table.end(), frame.colours.begin());
    if (frame.transparent >= 0)
        frame.colours[size_t(frame.transparent)] = 0;
    return frame;
}

// The codes of a frame's data, turned into its pixels' indices as the blocks come.
class Lzw {
public:
    explicit Lzw(int minimumSize)
        : m_clear(1 << minimumSize), m_end(m_clear + 1), m_minimumSize(minimumSize) {
        for (int i = 0; i < m_clear; ++i) {
            m_prefix[size_t(i)] = -1;
            m_last[size_t(i)] = std::uint16_t(i);
            m_length[size_t(i)] = 1;
        }
        restart();
    }

    enum class State { More, Ended, Spoiled };

    // Each index the bytes' codes give to emit(index); Ended at the end code.
    template <typename Emit> State feed(const QByteArray& bytes, Emit&& emit) {
        for (const char byte : bytes) {
            m_bits |= std::uint32_t(static_cast<unsigned char>(byte)) << m_held;
            m_held += 8;
            while (m_held >= m_width) {
                const int code = int(m_bits & ((1u << m_width) - 1));
                m_bits >>= m_width;
                m_held -= m_width;
                const State state = take(code, emit);
                if (state != State::More)
                    return state;
            }
        }
        return State::More;
    }

private:
    static constexpr int codes = 4096; // of 12 bits at most

    void restart() {
        m_width = m_minimumSize + 1;
        m_next = m_end + 1;
        m_previous = -1;
    }

    template <typename Emit> State take(int code, Emit&& emit) {
        if (code == m_clear) {
            restart();
            return State::More;
        }
        if (code == m_end)
            return State::Ended;
        if (m_previous < 0) {
            if (code > m_clear)
                return State::Spoiled;
            emit(code);
            m_previous = code;
            return State::More;
        }
        // The code one past the table's last is the previous string and its own first index.
        const bool known = code < m_next;
        if (!known && (code != m_next || m_next >= codes))
            return State::Spoiled;
        if (m_next < codes) {
            const size_t n = size_t(m_next);
            m_prefix[n] = std::int16_t(m_previous);
            m_last[n] = std::uint16_t(first(known ? code : m_previous));
            m_length[n] = std::uint16_t(m_length[size_t(m_previous)] + 1);
            ++m_next;
            // A full table stops growing until the encoder clears it.
            if (m_next == 1 << m_width && m_width < 12)
                ++m_width;
        }
        const int length = m_length[size_t(code)];
        int at = length;
        for (int c = code; c >= 0; c = m_prefix[size_t(c)])
            m_string[size_t(--at)] = m_last[size_t(c)];
        for (int i = 0; i < length; ++i)
            emit(m_string[size_t(i)]);
        m_previous = code;
        return State::More;
    }

    int first(int code) const {
        while (m_prefix[size_t(code)] >= 0)
            code = m_prefix[size_t(code)];
        return m_last[size_t(code)];
    }

    const int m_clear;
    const int m_end;
    const int m_minimumSize;
    int m_width = 0;
    int m_next = 0;
    int m_previous = -1;
    std::uint32_t m_bits = 0;
    int m_held = 0;
    std::array<std::int16_t, codes> m_prefix{};
    std::array<std::uint16_t, codes> m_last{};
    std::array<std::uint16_t, codes> m_length{};
    std::array<std::uint16_t, codes> m_string{};
};

// Where the i-th row of an interlaced image goes: every 8th row from 0, every 8th from 4,
// every 4th from 2, then every 2nd from 1.
int interlacedRow(int i, int height) {
    // For height 10 the first three passes have 2, 1 and 2 rows, so the rows arrive as 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9. Row i = 4 becomes 2, then 1 after the subtractions, and lands on 2 + 1 * 4
    // = 6.
    const int pass1 = (height + 7) / 8;
    const int pass2 = (height + 3) / 8;
    const int pass3 = (height + 1) / 4;
    if (i < pass1)
        return i * 8;
    i -= pass1;
    if (i < pass2)
        return 4 + i * 8;
    i -= pass2;
    if (i < pass3)
        return 2 + i * 4;
    return 1 + (i - pass3) * 2;
}

// How many rows below it an interlaced row is repeated in while the later passes have not
// come: 7 in the first pass, 3 in the second, 1 in the third.
int repeatedBelow(int i, int height) {
    const int pass1 = (height + 7) / 8;
    const int pass2 = (height + 3) / 8;
    const int pass3 = (height + 1) / 4;
    return i < pass1 ? 7 : i < pass1 + pass2 ? 3 : i < pass1 + pass2 + pass3 ? 1 : 0;
}

struct Rows {
    int whole = 0;   // the rows the data held in full
    int partial = 0; // the pixels of the one after them that came
};

// The frame's data as rows, each in decoding order to row(i, pixels, count), count short of
// the width for a row the data ends in; nothing when the data is spoiled or the file ends
// before its last block.
template <typename Row>
std::optional<Rows> frameRows(QIODevice& file, const Frame& frame, Row&& row) {
    const int width = frame.place.width();
    const int height = frame.place.height();
    std::vector<QRgb> pixels(static_cast<size_t>(width));
    Rows rows;
    const auto emit = [&](int index) {
        if (rows.whole >= height)
            return;
        pixels[size_t(rows.partial)] = frame.colours[size_t(index)];
        if (++rows.partial < width)
            return;
        row(rows.whole, pixels.data(), width);
        rows.partial = 0;
        ++rows.whole;
    };
    Lzw lzw(frame.codeSize);
    Lzw::State state = Lzw::State::More;
    // Every block is read, past the end code too, so that a file cut short is found.
    if (!subBlocks(file,
                   [&](const QByteArray& block) {
                       if (state == Lzw::State::More)
                           state = lzw.feed(block, emit);
                   }) ||
        state == Lzw::State::Spoiled)
        return std::nullopt;
    if (rows.partial > 0)
        row(rows.whole, pixels.data(), rows.partial);
    return rows;
}

DecodeResult decode(QIODevice& file, QSize size) {
    const auto gif = screen(file);
    if (!gif || gif->size.isEmpty())
        return {};
    const auto frame = firstFrame(file, *gif);
    if (!frame || frame->place.isEmpty() || beyondAllocationLimit(frame->place.size()))
        return {};
    const QRect& place = frame->place;
    const int height = place.height();
    // What the data leaves out is black, as Qt's plugin shows it, or transparent with a
    // transparent colour.
    const bool opaque = frame->transparent < 0 && place.topLeft() == QPoint(0, 0) &&
                        place.width() >= gif->size.width() && height >= gif->size.height();
    const qint64 data = file.pos();
    RowScaler scaler(gif->size, size, false, opaque);
    const auto rowAt = [&](int i) { return frame->interlaced ? interlacedRow(i, height) : i; };
    const auto rows = frameRows(file, *frame, [&](int i, const QRgb* pixels, int count) {
        scaler.addRow(place.top() + rowAt(i), place.left(), pixels, count);
    });
    if (!rows)
        return {};
    if (rows->whole >= height || !frame->interlaced || frame->transparent >= 0)
        return {Decoded::Done, scaler.result()};
    // An interlaced frame cut short shows, as in Qt's plugin, each row that came repeated in
    // the rows below it that no later row reached: which row ends where is known now, and a
    // second reading puts it there.
    std::vector<int> owner(size_t(height), -1);
    for (int i = 0; i < rows->whole; ++i) {
        const int y = rowAt(i);
        for (int d = 0; d <= repeatedBelow(i, height) && y + d < height; ++d)
            owner[size_t(y + d)] = i;
    }
    const int cut = rows->partial > 0 ? rowAt(rows->whole) : -1;
    if (!file.seek(data))
        return {};
    RowScaler repeated(gif->size, size, false, opaque);
    const auto again = frameRows(file, *frame, [&](int i, const QRgb* pixels, int count) {
        if (i == rows->whole) {
            repeated.addRow(place.top() + cut, place.left(), pixels, count);
            return;
        }
        for (int y = rowAt(i); y < height && y <= rowAt(i) + repeatedBelow(i, height); ++y) {
            if (owner[size_t(y)] != i)
                continue;
            if (y == cut)
                repeated.addRow(place.top() + y, place.left() + rows->partial,
                                pixels + rows->partial, count - rows->partial);
            else
                repeated.addRow(place.top() + y, place.left(), pixels, count);
        }
    });
    if (!again)
        return {};
    return {Decoded::Done, repeated.result()};
}

} // namespace

// The extern declaration in decoders.h gives this const external linkage, which the table in
// decoders.cpp needs to point at it.
const OwnDecoder gifDecoder{"GIF", &recognises, &header, &decode};

} // namespace picture
