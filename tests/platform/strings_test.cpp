/*
 * Checks the string functions, which count in characters rather than bytes and number positions
 * from 1. Counts past the end are cut to the string, while negative counts and a start of 0 raise
 * an error. Malformed UTF-8 is still processed, with each stray byte counting as one character.
 */
#include <gtest/gtest.h>

#include "support/error_of.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/VbString.h"

using namespace plat;

namespace {
using zqtest::ErrorOf;
}  // namespace

TEST(VbString, LengthsAndCutsCountCharacters) {
    const std::string line = "早く脱出せねば・・・";
    EXPECT_EQ(Len(line), 10);
    EXPECT_EQ(Len(""), 0);
    // The full-width colon takes three bytes but counts once: 8 + 1 + 6 = 15.
    EXPECT_EQ(Len("PASSWORD：wexbud"), 15);
    EXPECT_EQ(Left(line, 2), "早く");
    EXPECT_EQ(Left(line, 0), "");
    EXPECT_EQ(Left(line, 99), line);
    EXPECT_EQ(Right(line, 3), "・・・");
    EXPECT_EQ(Right(line, 99), line);
    EXPECT_EQ(Mid(line, 3, 2), "脱出");
    EXPECT_EQ(Mid(line, 8), "・・・");
    // Position 11 is just past the ten characters, which gives an empty string and no error.
    EXPECT_EQ(Mid(line, 11), "");
    EXPECT_EQ(Mid("abc", 2, 0), "");

    // Typing a line letter by letter: every prefix is whole characters, and the last is the line.
    std::string typed;
    for (int j = 1; j <= Len(line); ++j) {
        std::string prefix = Left(line, j);
        EXPECT_EQ(Len(prefix), j);
        // Compares bytes: the new prefix must begin with exactly the one before it.
        EXPECT_EQ(prefix.compare(0, typed.size(), typed), 0);
        typed = prefix;
    }
    EXPECT_EQ(typed, line);
}

TEST(VbString, NegativeCountsAndStartsAreInvalidCalls) {
    EXPECT_EQ(ErrorOf([] { Left("abc", -1); }), err::Internal);
    EXPECT_EQ(ErrorOf([] { Right("abc", -1); }), err::Internal);
    EXPECT_EQ(ErrorOf([] { Mid("abc", 0); }), err::Internal);
    EXPECT_EQ(ErrorOf([] { InStr("abc", "b", 0); }), err::Internal);
}

TEST(VbString, BrokenUtf8IsCutByteByByteWithoutCrashing) {
    // The literal is split before the a because a hex escape takes every hex digit that follows,
    // so \x81a would be read as one escape. The five characters are FF, E3, 81, a and あ.
    const std::string broken =
        "\xFF\xE3\x81"
        "a\xE3\x81\x82";  // stray byte, cut-off pair, a, あ
    EXPECT_EQ(Len(broken), 5);
    EXPECT_EQ(Left(broken, 4),
              "\xFF\xE3\x81"
              "a");
    EXPECT_EQ(Right(broken, 1), "あ");
    EXPECT_EQ(LCase(broken), broken);
}

TEST(VbString, CaseMapsTheLettersOfTheJapaneseCharacterSet) {
    struct Case {
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"CARD", "card"},
        {"MASTERKEY", "masterkey"},
        {"COMMAND-ON", "command-on"},
        {"ＣＡＲＤ", "ｃａｒｄ"},
        {"ΑΒΩ", "αβω"},
        {"ДЁЯ", "дёя"},
        {"カードキー胚サンプル957", "カードキー胚サンプル957"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LCase(c.upper), c.lower) << c.upper;
        // The last row has no letters with case, so it must pass through both functions unchanged.
        EXPECT_EQ(UCase(c.lower), c.upper) << c.lower;
    }
    EXPECT_EQ(LCase("QoRvA"), "qorva");
    EXPECT_EQ(LCase("Card "), "card ");  // nothing trimmed
}

TEST(VbString, InStrAndTrims) {
    EXPECT_EQ(InStr("カードキー", "キー"), 4);
    EXPECT_EQ(InStr("カードキー", "キー", 5), 0);
    EXPECT_EQ(InStr("カードキー", "カード", 2), 0);
    // The search starts at 4, but the result still counts from the beginning of the string: 6, not
    // 3.
    EXPECT_EQ(InStr("abcabc", "c", 4), 6);
    // An empty search text is found at the start position, unless that lies past the end, as 9
    // does for three characters.
    EXPECT_EQ(InStr("abc", ""), 1);
    EXPECT_EQ(InStr("abc", "", 9), 0);
    EXPECT_EQ(InStr("", "a"), 0);
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim(" a  "), " a");
    EXPECT_EQ(Trim("\xE3\x80\x80x"), "\xE3\x80\x80x");  // the full-width blank is no blank here
}
