// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/numbers.h"

#include <cmath>
#include <limits>

namespace testfile {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

constexpr long long outOfRange = 100000; // beyond any 16-bit value, and far from overflow

// The number text says, rounded, and held near outOfRange when it is far beyond.
std::optional<long long> parseNumber(QStringView text) {
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;

    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    long long whole = 0;
    bool anyDigit = false;
    for (; i < end && isDigit(text[i]); ++i) {
        anyDigit = true;
        // Clamping at each digit keeps whole at 100000 at most, so whole * 10 plus a digit cannot
        // overflow however long the text is. Once clamped it stays there through further digits,
        // and toInt16 still sees a value outside its range.
        whole = std::min(outOfRange, whole * 10 + (text[i].unicode() - '0'));
    }

    // The fraction decides the rounding by its digits alone, so no float error creeps in:
    // above, below or exactly at one half.
    int versusHalf = -1;
    if (i < end && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
        ++i;
        bool first = true;
        bool restNonZero = false;
        int firstDigit = 0;
        for (; i < end && isDigit(text[i]); ++i) {
            anyDigit = true;
            if (first)
                firstDigit = text[i].unicode() - '0';
            else
                restNonZero = restNonZero || text[i] != QLatin1Char('0');
            first = false;
        }
        // With no digit after the separator versusHalf stays -1, so "5." is read as 5.
        if (!first)
            versusHalf = firstDigit > 5 || (firstDigit == 5 && restNonZero) ? 1
                         : firstDigit == 5                                  ? 0
                                                                            : -1;
    }
    // A digit on either side of the separator is enough, and nothing may follow the number: ".5"
    // passes, while "." and "12a" give nothing.
    if (!anyDigit || i != end)
        return std::nullopt;

    // The sign is applied after the rounding, so negative halves mirror positive ones: "-3.5" has
    // the odd whole 3 and becomes -4. "-32768.5" rounds to -32768 and still fits.
    if (versusHalf > 0 || (versusHalf == 0 && whole % 2 == 1))
        whole += 1;
    return negative ? -whole : whole;
}

} // namespace

bool isNumber(QStringView text) { return parseNumber(text).has_value(); }

std::optional<std::int16_t> toInt16(QStringView text) {
    const auto parsed = parseNumber(text);
    if (!parsed)
        return std::nullopt;
    const long long value = *parsed;
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::optional<std::int16_t> roundToInt16(double value) {
    // NaN would compare false with both limits below and reach the cast, whose behaviour would be
    // undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // The limits are checked after the rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes
    // 32768 and does not.
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::optional<std::int16_t> addInt16(std::int16_t a, std::int16_t b) {
    // Both operands are widened first, so 32767 + 1 is 32768 here and the comparison catches it.
    const int sum = int(a) + int(b);
    if (sum < std::numeric_limits<std::int16_t>::min() ||
        sum > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(sum);
}

QString numberText(int value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

} // namespace testfile
