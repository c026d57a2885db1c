// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/numbers.h"

#include <gtest/gtest.h>

using testfile::toInt16;

// Halves round to the even neighbour, so "2.5" gives 2 and "3,5", with a comma for the point,
// gives 4. Blanks around a number are skipped, but one inside it, as in "1 2" or "- 5", refuses
// the text.
TEST(Numbers, LevelMinimumConvertsLikeTheTextToIntegerConversion) {
    const struct {
        const char* text;
        // nullopt marks a refused text, which keeps it apart from a text that converts to 0.
        std::optional<std::int16_t> value;
    } cases[] = {
        {"10", 10},
        {"  7 ", 7},
        {"\t-3", -3},
        {"+4", 4},
        {"0", 0},
        {"2.5", 2},
        {"3,5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {".5", 0},
        {".6", 1},
        {"2.51", 3},
        {"2.50", 2},
        {"5.", 5},
        {"32767", 32767},
        {"-32768", -32768},
        {"32767.4", 32767},
        {"32767.5", std::nullopt},
        {"-32768.5", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"000000000012", 12},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1e3", std::nullopt},
        {"- 5", std::nullopt},
        {"5-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt16(QString::fromUtf8(c.text)), c.value) << "text: \"" << c.text << '"';
}

TEST(Numbers, RoundingToSixteenBitsTakesHalvesToEven) {
    EXPECT_EQ(testfile::roundToInt16(216.5), 216);
    EXPECT_EQ(testfile::roundToInt16(217.5), 218);
    EXPECT_EQ(testfile::roundToInt16(-0.5), 0);
    // The neighbours are 32767 and 32768, and the even one is past the range, so there is no
    // value. -32768.4 below rounds back into the range.
    EXPECT_EQ(testfile::roundToInt16(32767.5), std::nullopt);
    EXPECT_EQ(testfile::roundToInt16(-32768.4), -32768);
}

TEST(Numbers, SixteenBitSumsOverflowPastTheRange) {
    EXPECT_EQ(testfile::addInt16(32760, 7), 32767);
    // One past 32767 gives no value instead of wrapping round to -32768.
    EXPECT_EQ(testfile::addInt16(32760, 8), std::nullopt);
    EXPECT_EQ(testfile::addInt16(-32768, -1), std::nullopt);
}

TEST(Numbers, NumberTextPutsTheSignPositionInFront) {
    // A number that is not negative, 0 included, has a blank where the minus would stand.
    EXPECT_EQ(testfile::numberText(3), QStringLiteral(" 3"));
    EXPECT_EQ(testfile::numberText(0), QStringLiteral(" 0"));
    EXPECT_EQ(testfile::numberText(-12), QStringLiteral("-12"));
}
