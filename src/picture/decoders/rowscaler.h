// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture shrunk to the size it is shown at while its rows come from the decoder, in any
// order and in pieces, so that the full-size image is never held. Each source pixel adds its
// share of area to the target pixels it covers (area averaging, as Qt's smooth scaling does
// when it shrinks). A target larger than the source in a direction is reached by Qt's smooth
// scaling from the shrunk image, which is then no larger than the target.

#include <QImage>
#include <QRgb>
#include <QSize>

#include <vector>

namespace picture {

class RowScaler {
public:
    // premultiplied: the rows' pixels have their colour multiplied by their alpha already.
    // opaque: every pixel will be opaque; the result is then RGB32.
    RowScaler(QSize source, QSize target, bool premultiplied, bool opaque);

    // count pixels of source row y from column x on, step columns apart (an interlaced pass
    // gives every second, fourth or eighth). Pixels off the source are left out.
    void addRow(int y, int x, const QRgb* pixels, int count, int step = 1);

    // The target image; what no row covered is transparent (black when opaque).
    QImage result() const;

private:
    struct Span {
        int first;    // the target cell the source pixel starts in
        float weight; // its share in that cell; the rest goes to the next
    };
    static std::vector<Span> spans(int source, int target);

    QSize m_source;
    QSize m_shrunk;
    QSize m_target;
    bool m_premultiplied;
    bool m_opaque;
    std::vector<Span> m_columns;
    std::vector<Span> m_rows;
    std::vector<float> m_row;  // one source row, shrunk across: 4 floats a cell, and one spare
    std::vector<float> m_sums; // the target's cells, 4 floats each, and a spare row
};

} // namespace picture
