// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/numbers.h"
#include "window/form1.h"

#include <cmath>

namespace {

int toPixels(float value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

// Places the loaded picture under the question text and shrinks it, proportions kept, to the
// room left above the answers and the buttons.
void Form1::showPicture() {
    Image1.setStretch(false);
    Image1.setTop(Label1.top() + Label1.height() + stackGap);
    const auto maxW = testfile::roundToInt16(form.scaleWidth() - 2 * Label1.left());
    auto maxH = testfile::roundToInt16(Command1.top() - Label1.top() - Label1.height() - 14);
    for (int i = 1; i <= 4 && maxH; ++i)
        if (!Option(i).caption().isEmpty())
            maxH = testfile::roundToInt16(*maxH - Option(i).height() - stackGap);

    // A picture that has no room is not shown, and the answers go under the text. Room
    // beyond the 16-bit range can only come of a text far taller than the window: none either,
    // rather than a failure in the middle of a test the start-up check passed.
    if (!maxW || !maxH || *maxW <= 0 || *maxH <= 0) {
        Image1.setTag(noPicture);
        return;
    }

    const float ratio = static_cast<float>(Image1.width()) / static_cast<float>(Image1.height());
    if (Image1.height() > *maxH) {
        Image1.setStretch(true);
        Image1.setWidth(toPixels(static_cast<float>(*maxH) * ratio));
        Image1.setHeight(*maxH);
    }
    if (Image1.width() > *maxW) {
        Image1.setStretch(true);
        Image1.setWidth(*maxW);
        Image1.setHeight(toPixels(static_cast<float>(*maxW) / ratio));
    }
    Image1.setVisible(true);
    // Pixels that fail to decode, though the header was sound, count as a failed load.
    if (!Image1.visible())
        Image1.setTag(noPicture);
}
