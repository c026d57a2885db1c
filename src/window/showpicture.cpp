#include "window/form1.h"

#include "platform/failure.h"
#include "testfile/numbers.h"

#include <cmath>

namespace {

std::int16_t toInt16(double value) {
    const auto rounded = testfile::roundToInt16(value);
    if (!rounded)
        throw platform::Failure(QStringLiteral("размер картинки вне пределов от -32768 до 32767"));
    return *rounded;
}

int toPixels(float value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

// Places the loaded picture under the question text and shrinks it, proportions kept, to the
// room left above the answers and the buttons.
void Form1::showPicture() {
    Image1.setStretch(false);
    Image1.setTop(Label1.top() + Label1.height() + 7);
    const std::int16_t maxW = toInt16(form.scaleWidth() - 2 * Label1.left());
    std::int16_t maxH = toInt16(Command1.top() - Label1.top() - Label1.height() - 14);
    for (int i = 1; i <= 4; ++i)
        if (!Option(i).caption().isEmpty())
            maxH = toInt16(maxH - Option(i).height() - 7);

    // A picture that has no room at all is not shown; the answers then go under the text.
    if (maxW <= 0 || maxH <= 0) {
        Image1.setTag(QStringLiteral("0"));
        return;
    }

    const float ratio = static_cast<float>(Image1.width()) / static_cast<float>(Image1.height());
    if (Image1.height() > maxH) {
        Image1.setStretch(true);
        Image1.setWidth(toPixels(static_cast<float>(maxH) * ratio));
        Image1.setHeight(maxH);
    }
    if (Image1.width() > maxW) {
        Image1.setStretch(true);
        Image1.setWidth(maxW);
        Image1.setHeight(toPixels(static_cast<float>(maxW) / ratio));
    }
    Image1.setVisible(true);
    // Pixels that fail to decode, though the header was sound, count as a failed load.
    if (!Image1.visible())
        Image1.setTag(QStringLiteral("0"));
}
