// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/decoders/rowscaler.h"

#include <algorithm>
#include <cmath>

namespace picture {

// Averages source pixels into fewer target cells with two one-dimensional tables, made once by
// spans() for columns and for rows. addRow() first shrinks a row across into the scratch m_row,
// then shares that row between two neighbouring rows of m_sums. Since it only adds, pieces may
// come in any order, but a pixel given twice counts twice. result() turns the sums into bytes, so
// it belongs after the last addRow().
std::vector<RowScaler::Span> RowScaler::spans(int source, int target) {
    // In units of 1/(source*target): a source pixel is target units long, a target cell
    // source units; since target <= source a pixel touches at most two cells.
    std::vector<Span> out(static_cast<size_t>(source));
    const qint64 s = source;
    const qint64 t = target;
    for (qint64 i = 0; i < s; ++i) {
        // For source 5 and target 3, pixel 1 begins at 3 in cell 0, which ends at 5: 2 of its 3
        // units fall there, so the weight is 2/3 and cell 1 gets 1/3. The product can exceed an
        // int, hence qint64.
        const qint64 begin = i * t;
        const qint64 cell = begin / s;
        const qint64 cellEnd = (cell + 1) * s;
        const qint64 inFirst = std::min(t, cellEnd - begin);
        out[static_cast<size_t>(i)] = {static_cast<int>(cell),
                                       static_cast<float>(inFirst) / static_cast<float>(t)};
    }
    return out;
}

// m_columns and m_rows are built from m_shrunk, so it must stay declared before them. The spare
// cell and row let addRow() write to first + 1 without a bounds test.
RowScaler::RowScaler(QSize source, QSize target, bool premultiplied, bool opaque)
    : m_source(source), m_shrunk(std::min(source.width(), target.width()),
                                 std::min(source.height(), target.height())),
      m_target(target), m_premultiplied(premultiplied), m_opaque(opaque),
      m_columns(spans(source.width(), m_shrunk.width())),
      m_rows(spans(source.height(), m_shrunk.height())),
      m_row(4 * static_cast<size_t>(m_shrunk.width() + 1)),
      m_sums(4 * static_cast<size_t>(m_shrunk.width() + 1) *
             static_cast<size_t>(m_shrunk.height() + 1)) {}

void RowScaler::addRow(int y, int x, const QRgb* pixels, int count, int step) {
    if (y < 0 || y >= m_source.height() || step < 1)
        return;
    if (x < 0) {
        // Rounded up to whole steps: x = -3 with step 2 skips 2 pixels and goes on at column 1.
        const int skipped = (-x + step - 1) / step;
        pixels += skipped;
        count -= skipped;
        x += skipped * step;
    }
    // Counts the columns left, rounded up: width 10, x = 1, step 4 leaves 3 (1, 5 and 9). An x
    // past the right edge gives zero or less, which must return before m_columns is indexed.
    count = std::min(count, (m_source.width() - x + step - 1) / step);
    if (count <= 0)
        return;
    const int firstCell = m_columns[static_cast<size_t>(x)].first;
    const int lastCell = m_columns[static_cast<size_t>(x + (count - 1) * step)].first + 1;
    float* row = m_row.data();
    // m_row keeps the previous call's values, so the cells this piece touches are cleared first.
    std::fill(row + 4 * firstCell, row + 4 * (lastCell + 1), 0.0f);
    const Span* column = &m_columns[static_cast<size_t>(x)];
    // An opaque picture needs no alpha, and its colours no premultiplying.
    const int channels = m_opaque ? 3 : 4;
    const auto colour = [this](QRgb p, float* c) {
        // Colours are averaged weighted by alpha, or transparent pixels would tint their
        // neighbours.
        if (!m_premultiplied && !m_opaque)
            p = qPremultiply(p);
        c[0] = static_cast<float>(qRed(p));
        c[1] = static_cast<float>(qGreen(p));
        c[2] = static_cast<float>(qBlue(p));
        c[3] = static_cast<float>(qAlpha(p));
    };
    if (step == 1) {
        // Neighbouring pixels mostly fall in one cell: summed in registers, each cell's sum
        // is stored once, and a pixel split between two cells starts the next one's sum.
        float current[4] = {};
        float next[4] = {};
        int cell = column[0].first;
        for (int i = 0; i < count; ++i) {
            // Cells advance by at most one a pixel, so the spill in next is the new cell's
            // beginning.
            if (column[i].first != cell) {
                for (int k = 0; k < 4; ++k) {
                    row[4 * cell + k] += current[k];
                    current[k] = next[k];
                    next[k] = 0;
                }
                cell = column[i].first;
            }
            float c[4];
            colour(pixels[i], c);
            const float w = column[i].weight;
            for (int k = 0; k < 4; ++k) {
                const float part = c[k] * w;
                current[k] += part;
                // The remainder is taken by subtraction, so both shares add up to the pixel.
                next[k] += c[k] - part;
            }
        }
        for (int k = 0; k < 4; ++k) {
            row[4 * cell + k] += current[k];
            row[4 * cell + 4 + k] += next[k];
        }
    } else {
        for (int i = 0; i < count; ++i, column += step) {
            float c[4];
            colour(pixels[i], c);
            float* first = row + 4 * column->first;
            const float w = column->weight;
            for (int k = 0; k < channels; ++k) {
                const float part = c[k] * w;
                first[k] += part;
                first[k + 4] += c[k] - part;
            }
        }
    }
    const Span down = m_rows[static_cast<size_t>(y)];
    const size_t stride = 4 * static_cast<size_t>(m_shrunk.width() + 1);
    float* upper = m_sums.data() + stride * static_cast<size_t>(down.first);
    float* lower = upper + stride;
    // Only the touched cells are added, leaving the rest of both rows to other pieces.
    for (int k = 4 * firstCell; k < 4 * (lastCell + 1); ++k) {
        const float part = row[k] * down.weight;
        upper[k] += part;
        lower[k] += row[k] - part;
    }
}

QImage RowScaler::result() const {
    QImage image(m_shrunk, m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Every cell holds the same area of source pixels.
    const float scale =
        static_cast<float>(m_shrunk.width()) * static_cast<float>(m_shrunk.height()) /
        (static_cast<float>(m_source.width()) * static_cast<float>(m_source.height()));
    const size_t stride = 4 * static_cast<size_t>(m_shrunk.width() + 1);
    const auto level = [scale](float sum) {
        // Shrinking 4x4 to 2x2 gives a scale of 1/4: four pixels of 200 sum to 800 and come back
        // as 200. The clamp catches float error.
        return std::clamp(static_cast<int>(sum * scale + 0.5f), 0, 255);
    };
    for (int y = 0; y < m_shrunk.height(); ++y) {
        const float* cell = m_sums.data() + stride * static_cast<size_t>(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < m_shrunk.width(); ++x, cell += 4) {
            const int a = m_opaque ? 255 : level(cell[3]);
            // Rounding errors could lift a colour above its alpha, which premultiplied pixels do
            // not allow.
            line[x] = qRgba(std::min(level(cell[0]), a), std::min(level(cell[1]), a),
                            std::min(level(cell[2]), a), a);
        }
    }
    // Source 100x50 with target 60x80 is summed at 60x50, then stretched in height here.
    if (m_shrunk != m_target)
        return image.scaled(m_target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace picture
