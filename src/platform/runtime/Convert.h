// Number conversions as the original runtime made them.
//
// Every conversion to an integer type rounds to the nearest whole number with halves going to the
// even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), which is also what an implicit assignment of a float to
// an integer variable did. A result outside the target type is error 6 (overflow); text that is no
// number is error 13 (type mismatch). Flags are 16-bit: -1 true, 0 false, any non-zero counts as true.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/runtime/Errors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

// ---- flags ----
using Flag = std::int16_t;
constexpr Flag kTrue = -1, kFalse = 0;
constexpr Flag ToFlag(bool b) {
    return b ? kTrue : kFalse;
}
constexpr bool IsTrue(Flag f) {
    return f != 0;
}

// ---- rounding and truncation ----
// Nearest whole number, halves to even. NaN and infinities come back unchanged. The default
// floating-point rounding mode rounds to nearest with ties to even, which is exactly this rule.
inline double RoundHalfEven(double v) {
    // Below 2^51, adding and taking away 1.5 * 2^52 leaves the nearest whole number with ties to
    // even (the default rounding mode), without a library call; above it a double is whole already
    // or nearly so. copysign keeps the sign of a zero as nearbyint would.
    constexpr double kMagic = 6755399441055744.0;
    if (std::fabs(v) < 2251799813685248.0) return std::copysign((v + kMagic) - kMagic, v);
    return std::nearbyint(v);
}
// Int: the largest whole number not above v (Int(-2.5) = -3). Fix: toward zero (Fix(-2.5) = -2).
double Int(double v);
double Fix(double v);

// ---- numbers to numbers (round half to even, overflow is error 6) ----
// Inline: the game rounds box corners millions of times a second in the crowded mini-game waves.
namespace detail {
template <class T>
inline T RoundTo(double v) {
#if defined(__SSE2__)
    // Inside the 32-bit range the processor's conversion rounds to nearest with ties to even (the
    // default rounding mode), which is this rule, in one instruction; the edges and NaN go the long way.
    if (v > -2147483648.5 && v < 2147483647.5) {
        const std::int32_t r = _mm_cvtsd_si32(_mm_set_sd(v));
        if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) Raise(err::Overflow);
        return static_cast<T>(r);
    }
#endif
    const double r = RoundHalfEven(v);
    // The range test is made on the double, so nothing out of range is ever cast (NaN fails it too).
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        Raise(err::Overflow);
    return static_cast<T>(r);
}
}  // namespace detail
inline std::uint8_t CByte(double v) {
    return detail::RoundTo<std::uint8_t>(v);
}
inline std::int16_t CInt(double v) {
    return detail::RoundTo<std::int16_t>(v);
}
inline std::int32_t CLng(double v) {
    return detail::RoundTo<std::int32_t>(v);
}
float CSng(double v);  // beyond the float range: error 6
double CDbl(double v);

// The implicit conversion of an assignment "integer variable = expression", for the three integer
// types: ToInteger<std::int16_t>(x) is CInt(x).
template <class T>
T ToInteger(double v);
template <>
inline std::uint8_t ToInteger<std::uint8_t>(double v) {
    return CByte(v);
}
template <>
inline std::int16_t ToInteger<std::int16_t>(double v) {
    return CInt(v);
}
template <>
inline std::int32_t ToInteger<std::int32_t>(double v) {
    return CLng(v);
}

// ---- arithmetic that fails the way the runtime's did ----
// a / b: b = 0 is error 11, or error 6 when a is 0 too; a result beyond the double range is error 6.
double Divide(double a, double b);
// a \ b and a Mod b: both operands rounded to 32-bit first (error 6 when they do not fit), b = 0 is
// error 11. The quotient truncates toward zero and the remainder takes the sign of a.
std::int32_t IntDivide(double a, double b);
std::int32_t Mod(double a, double b);

// ---- text to numbers ----
// Decimal text: blanks around it, an optional sign, digits with an optional decimal point, an
// optional exponent (E or D, optional sign, digits). Anything else, or no digits at all, is error 13;
// a value beyond the double range is error 6.
double ParseNumber(std::string_view text);
// The same without raising: false when the text is no number (or too large).
bool TryParseNumber(std::string_view text, double& out);
// Text to a number type: parse, then convert as above ("2.5" -> 2, "256" to a byte is error 6).
std::uint8_t CByte(std::string_view text);
std::int16_t CInt(std::string_view text);
std::int32_t CLng(std::string_view text);
float CSng(std::string_view text);
double CDbl(std::string_view text);
// (std::string and literals convert to std::string_view.)

// Text to a flag: "True" / "False" in any case (blanks around allowed), or a number (non-zero is
// true). Anything else is error 13.
Flag CBool(std::string_view text);

// ---- numbers to text ----
// CStr: integers in plain decimal ("100", "-5"). Floats with up to 15 significant digits (7 for a
// float), no trailing zeros, a leading zero before the point ("1.5", "0.25", "-3"), and the exponent
// form for very large or small values ("1E+16", "1.5E-07").
template <class T>
concept IntegerNumber = std::integral<T> && !std::same_as<T, bool>;
std::string IntegerText(std::int64_t v, bool leadingBlank);
template <IntegerNumber T>
std::string CStr(T v) {
    return IntegerText(static_cast<std::int64_t>(v), false);
}
std::string CStr(double v);
std::string CStr(float v);
// A flag as text: "True" or "False" (any non-zero is true). How flags are stored in the settings.
std::string FlagText(Flag f);
// Str: as CStr, with a leading blank where a non-negative number would carry its sign ("5" -> " 5",
// -5 -> "-5"), and no zero before the point (0.5 -> " .5").
template <IntegerNumber T>
std::string Str(T v) {
    return IntegerText(static_cast<std::int64_t>(v), true);
}
std::string Str(double v);
std::string Str(float v);

}  // namespace plat
