// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's numbers: 16-bit signed, as the test file's format and its totals are.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace testfile {

// Text to a 16-bit integer: spaces or tabs around, an optional sign, digits, and a fraction
// after "." or "," rounded to the nearest, halves to the even neighbour ("2.5" is 2, "3,5" is
// 4, ".5" is 0). Nothing for other text or a value outside -32768..32767.
std::optional<std::int16_t> toInt16(QStringView text);

// True for text toInt16 reads as a number, whether or not it lies within -32768..32767.
bool isNumber(QStringView text);

// Rounded to the nearest, halves to even; nothing outside -32768..32767.
std::optional<std::int16_t> roundToInt16(double value);

// The sum, or nothing when it leaves -32768..32767.
std::optional<std::int16_t> addInt16(std::int16_t a, std::int16_t b);

// A number as shown in a text: a space in front of zero and positive values, "-" in front
// of negative ones (" 7", "-3").
QString numberText(int value);

} // namespace testfile
