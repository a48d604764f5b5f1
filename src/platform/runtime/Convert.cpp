/*
 * Converts between numbers, text and flags, and does the arithmetic that has to fail with numbered
 * errors. Text input runs through one parser, Parse, which reports a result code; ParseNumber
 * turns that code into a raised error, and the text overloads pass its double on to the numeric
 * conversions, so rounding and range checks live in one place. Output of floating values goes
 * through FloatText, which the CStr and Str overloads call with different precision and layout.
 * Nothing here keeps state between calls.
 */
#include "platform/runtime/Convert.h"

#include <glib.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/runtime/Errors.h"

namespace plat {

double Int(double v) {
    return std::floor(v);
}
double Fix(double v) {
    return std::trunc(v);
}

// The range is tested on the double before the cast. A value too small for a float raises nothing
// and becomes 0 or a denormal.
float CSng(double v) {
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) Raise(err::Overflow);
    return static_cast<float>(v);
}

double CDbl(double v) {
    if (!std::isfinite(v)) Raise(err::Overflow);
    return v;
}

double Divide(double a, double b) {
    // Comes before the zero test so that NaN / 0 is an overflow, not a division by zero.
    if (std::isnan(a) || std::isnan(b)) Raise(err::Overflow);
    if (b == 0.0) Raise(a == 0.0 ? err::Overflow : err::DivisionByZero);
    double r = a / b;
    if (!std::isfinite(r)) Raise(err::Overflow);
    return r;
}

std::int32_t IntDivide(double a, double b) {
    std::int32_t x = CLng(a), y = CLng(b);
    if (y == 0) Raise(err::DivisionByZero);
    // The quotient would be 2147483648, one more than the type holds.
    if (x == std::numeric_limits<std::int32_t>::min() && y == -1) Raise(err::Overflow);
    return x / y;
}

std::int32_t Mod(double a, double b) {
    std::int32_t x = CLng(a), y = CLng(b);
    if (y == 0) Raise(err::DivisionByZero);
    if (y == -1) return 0;  // also keeps INT_MIN % -1 away from the hardware trap
    return x % y;
}

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class ParseResult { Ok, NotANumber, TooLarge };

// Writes out only when it returns Ok.
ParseResult Parse(std::string_view text, double& out) {
    std::string_view s = TrimBlanks(text);
    // Check the shape ourselves and hand only a clean copy to the locale-free strtod.
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone fails.
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        clean += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        while (i < s.size() && IsDigit(s[i]))
            clean += s[i++], ++digits;
    }
    if (digits == 0) return ParseResult::NotANumber;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        // strtod knows no D exponent, so "1.5D3" is handed over as "1.5e3".
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i]))
            clean += s[i++], ++expDigits;
        if (expDigits == 0) return ParseResult::NotANumber;
    }
    if (i != s.size()) return ParseResult::NotANumber;
    // strtod leaves errno alone on success, so an old ERANGE must be cleared first.
    errno = 0;
    double v = g_ascii_strtod(clean.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(v)) return ParseResult::TooLarge;
    out = v;  // an underflow comes back as 0 or a tiny value, which is what it is
    return ParseResult::Ok;
}
}  // namespace

double ParseNumber(std::string_view text) {
    double v = 0;
    switch (Parse(text, v)) {
        case ParseResult::Ok:
            return v;
        case ParseResult::TooLarge:
            Raise(err::Overflow);
        default:
            Raise(err::TypeMismatch);
    }
}

bool TryParseNumber(std::string_view text, double& out) {
    return Parse(text, out) == ParseResult::Ok;
}

std::uint8_t CByte(std::string_view text) {
    return CByte(ParseNumber(text));
}
std::int16_t CInt(std::string_view text) {
    return CInt(ParseNumber(text));
}
std::int32_t CLng(std::string_view text) {
    return CLng(ParseNumber(text));
}
float CSng(std::string_view text) {
    return CSng(ParseNumber(text));
}
double CDbl(std::string_view text) {
    return ParseNumber(text);
}

Flag CBool(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    // The length test keeps the comparison inside the view and makes the whole word match.
    if (s.size() == 4 && g_ascii_strncasecmp(s.data(), "true", 4) == 0) return kTrue;
    if (s.size() == 5 && g_ascii_strncasecmp(s.data(), "false", 5) == 0) return kFalse;
    // The unrounded double is tested, so "0.4" is true.
    return ToFlag(ParseNumber(s) != 0.0);
}

std::string IntegerText(std::int64_t v, bool leadingBlank) {
    std::string s = std::to_string(v);
    if (leadingBlank && v >= 0) s.insert(s.begin(), ' ');
    return s;
}

namespace {
// The runtime's general number format with `precision` significant digits.
std::string FloatText(double v, int precision, bool leadingBlank, bool zeroBeforePoint) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    // Negative zero gets no minus sign.
    std::string sign = std::signbit(v) && v != 0.0 ? "-" : (leadingBlank ? " " : "");
    if (v == 0.0) return sign + "0";
    char buf[64];
    // Rounding happens here, so a carry already shows in the exponent: 9.999 at 3 digits gives
    // 1.00e+01.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    // buf is d.ddddde[+-]xx
    std::string text(buf);
    std::size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    // At 15 digits, 1e15 becomes "1E+15" while 1e14 is written out; 0.0001 stays plain and 0.00001
    // becomes "1E-05".
    if (exponent >= precision || exponent < -4) {
        out = digits.substr(0, 1);
        // Appended piece by piece: "." + text makes GCC 12 at -O3 warn of an overlap that cannot happen.
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    } else if (exponent < 0) {
        // For 0.00125 the exponent is -3, so two zeros go before "125".
        out = (zeroBeforePoint ? "0." : ".") + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
              digits;
    } else {
        // Digits before the point: 1200 has digits "12" and whole 4, so two zeros are added; 12.5
        // has "125" and whole 2, so the point goes after "12".
        std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return sign + out;
}
}  // namespace

std::string CStr(double v) {
    return FloatText(v, 15, false, true);
}
std::string CStr(float v) {
    // Seven digits hide the widening error: 0.1f is about 0.10000000149 as a double but prints as
    // "0.1".
    return FloatText(static_cast<double>(v), 7, false, true);
}
std::string Str(double v) {
    return FloatText(v, 15, true, false);
}
std::string Str(float v) {
    return FloatText(static_cast<double>(v), 7, true, false);
}

std::string FlagText(Flag f) {
    return f != 0 ? "True" : "False";
}

}  // namespace plat
