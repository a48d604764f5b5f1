/*
 * Checks the conversions between numbers, text and flags, and the division helpers that share
 * their rounding. Numbers are rounded to the nearest integer with halves going to the even one,
 * and the range is tested on the rounded value. Text goes through ParseNumber and then follows the
 * same rules, so a bad string is a type mismatch while a number too large for its type is an
 * overflow. ErrorOf turns a raised error into its number, which lets failures be compared like
 * results. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "support/error_of.h"

#include <cmath>
#include <limits>

#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"

using namespace plat;

namespace {
using zqtest::ErrorOf;
}  // namespace

TEST(Convert, IntegerConversionsRoundHalvesToEven) {
    struct Case {
        double v;
        int expected;
    };
    // 0.49999999999999994 is the largest double below one half. Adding 0.5 and taking the floor
    // would give 1, because the sum itself rounds up to 1.0.
    const Case cases[] = {{0.5, 0},       {1.5, 2},         {2.5, 2},    {3.5, 4},
                          {-0.5, 0},      {-1.5, -2},       {-2.5, -2},  {2.4999999, 2},
                          {2.5000001, 3}, {-2.5000001, -3}, {1e-300, 0}, {0.49999999999999994, 0},
                          {495.5, 496}};
    for (const Case& c : cases) {
        EXPECT_EQ(CInt(c.v), c.expected) << c.v;
        EXPECT_EQ(CLng(c.v), c.expected) << c.v;
    }
    // Near 2^52 the halves are the last bits of the double.
    EXPECT_EQ(RoundHalfEven(4503599627370495.5), 4503599627370496.0);
    // Between 4503599627370494 and 4503599627370495 the even neighbour is the lower one, so this
    // half goes down while the one above goes up.
    EXPECT_EQ(RoundHalfEven(4503599627370494.5), 4503599627370494.0);
    EXPECT_EQ(CByte(254.5), 254);
    EXPECT_EQ(CByte(-0.5), 0);  // rounds to zero, so no overflow
    // The input lies below the smallest 16-bit value, but the half goes to the even -32768, which
    // fits.
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_EQ(CInt(32766.5), 32766);
    // The ends of the 32-bit range, where the quick conversion hands over to the long way.
    EXPECT_EQ(CLng(-2147483648.5), std::numeric_limits<std::int32_t>::min());
    // The half lies between -2147483647 and -2147483648; the even one is the type's minimum, so
    // this is the last step before overflow.
    EXPECT_EQ(CLng(-2147483647.5), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(CLng(2147483646.5), 2147483646);
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(ToInteger<std::int16_t>(2.5), 2);
    EXPECT_EQ(ToInteger<std::uint8_t>(3.5), 4);
}

TEST(Convert, ResultsOutsideTheTypeAreOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ErrorOf([] { CByte(255.5); }), err::Overflow);  // rounds to 256
    // Rounds to -1, which a byte cannot hold, while -0.5 rounds to 0 and is accepted.
    EXPECT_EQ(ErrorOf([] { CByte(-0.6); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CByte(-1); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CInt(32767.5); }), err::Overflow);  // rounds to 32768
    EXPECT_EQ(ErrorOf([] { CInt(-32769); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CLng(2147483647.5); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CLng(-2147483649.0); }), err::Overflow);
    // NaN compares false with everything, so a check of the form v < min || v > max would let it
    // through.
    EXPECT_EQ(ErrorOf([&] { CLng(nan); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CSng(1e39); }), err::Overflow);
    EXPECT_EQ(CLng(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(CSng(1e-50), 0.0f);  // too small is not an overflow
}

TEST(Convert, TextToNumbers) {
    struct Case {
        const char* text;
        double expected;
    };
    // D is accepted as an exponent letter like E, surrounding blanks and tabs are ignored, and
    // 1e-400, too small for a double, becomes 0 without an error.
    const Case ok[] = {{"30", 30},   {" 12 ", 12},   {"\t7", 7}, {"-7", -7},         {"+7", 7},
                       {"2.5", 2.5}, {".5", 0.5},    {"5.", 5},  {"1e2", 100},       {"1E+2", 100},
                       {"1D2", 100}, {"25E-1", 2.5}, {"-0", 0},  {"0079200", 79200}, {"1e-400", 0}};
    for (const Case& c : ok)
        EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.expected) << c.text;

    // The whole text has to be a number: trailing letters, inner spaces, thousands separators, a
    // lone sign or point and digits outside ASCII are all refused. ParseNumber raises an error for
    // them and TryParseNumber returns false.
    const char* notNumbers[] = {"",  " ", "abc",   "12abc", "1 2",  "1e",   "--1",
                                ".", "+", "1,000", "&H10",  "３０", "1.2.3"};
    for (const char* t : notNumbers) {
        EXPECT_EQ(ErrorOf([&] { ParseNumber(t); }), err::TypeMismatch) << '"' << t << '"';
        double dummy = 42;
        EXPECT_FALSE(TryParseNumber(t, dummy)) << t;
    }
    // The text is a well-formed number that no double can hold, hence overflow and not a type
    // mismatch.
    EXPECT_EQ(ErrorOf([] { ParseNumber("1e400"); }), err::Overflow);

    // The conversions the settings and data files go through.
    EXPECT_EQ(CByte("2.5"), 2);
    // The text becomes a double first and is then rounded to even, so "2.5" gives 2 and "3.5"
    // gives 4.
    EXPECT_EQ(CByte("3.5"), 4);
    EXPECT_EQ(CLng("86400"), 86400);
    EXPECT_EQ(ErrorOf([] { CByte("256"); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CByte("-1"); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CLng("2147483648"); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { CInt("thirty"); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CInt(std::string("")); }), err::TypeMismatch);
}

TEST(Convert, TextToFlags) {
    EXPECT_EQ(CBool("True"), kTrue);
    EXPECT_EQ(CBool(" TRUE "), kTrue);
    EXPECT_EQ(CBool("false"), kFalse);
    EXPECT_EQ(CBool("-1"), kTrue);
    // Any non-zero number is turned into kTrue itself, so the result can be compared with kTrue
    // directly.
    EXPECT_EQ(CBool("2"), kTrue);
    EXPECT_EQ(CBool("0"), kFalse);
    EXPECT_EQ(ErrorOf([] { CBool("yes"); }), err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { CBool(""); }), err::TypeMismatch);
    // A flag stored as text reads back as the same flag; any non-zero counts as true.
    EXPECT_EQ(CBool(FlagText(kTrue)), kTrue);
    EXPECT_EQ(CBool(FlagText(kFalse)), kFalse);
    EXPECT_EQ(FlagText(1), "True");
}

TEST(Convert, NumbersToText) {
    EXPECT_EQ(CStr(100), "100");
    EXPECT_EQ(CStr(std::int16_t{-5}), "-5");
    EXPECT_EQ(CStr(std::uint8_t{255}), "255");
    EXPECT_EQ(CStr(std::uint32_t{4000000000u}), "4000000000");
    // Str keeps a place for the sign, so numbers that are not negative start with a space. It also
    // drops the zero before the decimal point, where CStr keeps it.
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(std::int16_t{0}), " 0");
    EXPECT_EQ(Str(-5), "-5");

    struct Case {
        double v;
        const char* cstr;
        const char* str;
    };
    // Doubles are shown with at most 15 significant digits. 123456789012345 just fits, while 1e15
    // would need 16 digits and switches to an exponent; on the small side 0.0001 stays plain and
    // 0.00001 does not.
    const Case cases[] = {
        {1.5, "1.5", " 1.5"},
        {0.5, "0.5", " .5"},
        {-0.25, "-0.25", "-.25"},
        {-3.0, "-3", "-3"},
        {0.0, "0", " 0"},
        {2.4, "2.4", " 2.4"},
        {2.0 / 3.0, "0.666666666666667", " .666666666666667"},
        {123456789012345.0, "123456789012345", " 123456789012345"},
        {1e15, "1E+15", " 1E+15"},
        {1.5e16, "1.5E+16", " 1.5E+16"},
        {0.0001, "0.0001", " .0001"},
        {0.00001, "1E-05", " 1E-05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStr(c.v), c.cstr) << c.v;
        EXPECT_EQ(Str(c.v), c.str) << c.v;
    }
    // A float shows its own 7 digits, not the double it widens to.
    EXPECT_EQ(CStr(0.1f), "0.1");
    EXPECT_EQ(CStr(2.4f), "2.4");
    // 16777216 has 8 digits, one more than a float shows, so it is rounded to 1.677722 and written
    // with an exponent.
    EXPECT_EQ(CStr(16777216.0f), "1.677722E+07");
}

TEST(Convert, DivisionFailsAsTheRuntimeDid) {
    EXPECT_DOUBLE_EQ(Divide(1000, 30), 1000.0 / 30.0);
    EXPECT_EQ(ErrorOf([] { Divide(1000, 0); }), err::DivisionByZero);
    // Zero over zero is reported as overflow, unlike any other number over zero.
    EXPECT_EQ(ErrorOf([] { Divide(0, 0); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { Divide(1e308, 1e-10); }), err::Overflow);

    EXPECT_EQ(IntDivide(7, 2), 3);
    // The quotient is cut towards zero: -3.5 becomes -3, not -4.
    EXPECT_EQ(IntDivide(-7, 2), -3);
    EXPECT_EQ(IntDivide(5.5, 2), 3);  // operands are rounded first: 6 \ 2
    EXPECT_EQ(Mod(-7, 3), -1);
    EXPECT_EQ(Mod(7, -3), 1);
    // In C++ the 32-bit expression for this remainder has no defined result, because the matching
    // quotient does not fit, so Mod has to answer 0 without relying on it.
    EXPECT_EQ(Mod(-2147483648.0, -1), 0);
    EXPECT_EQ(ErrorOf([] { IntDivide(1, 0.4); }), err::DivisionByZero);  // 0.4 rounds to 0
    EXPECT_EQ(ErrorOf([] { Mod(1, 0); }), err::DivisionByZero);
    // The quotient would be 2147483648, one more than the 32-bit maximum.
    EXPECT_EQ(ErrorOf([] { IntDivide(-2147483648.0, -1); }), err::Overflow);
}
