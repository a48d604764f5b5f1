// Strings as the game sees them. The game's text is UTF-8; lengths and positions count characters
// (code points), not bytes, so "typing the first n characters" of a Japanese line never splits one.
// A byte that is not valid UTF-8 counts as one character of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Number of characters.
std::int32_t Len(std::string_view s);
// The first n characters (all of them when n is at least Len). A negative n is error 5.
std::string Left(std::string_view s, std::int32_t n);
// The last n characters. A negative n is error 5.
std::string Right(std::string_view s, std::int32_t n);
// n characters from the 1-based position start (to the end when n is negative or omitted). A start
// below 1 is error 5; a start past the end gives "".
std::string Mid(std::string_view s, std::int32_t start, std::int32_t n = -1);
// Lower / upper case of the letters that have a case in the Japanese character set: A-Z, the
// full-width Latin letters, Greek and Cyrillic. Everything else is left alone.
std::string LCase(std::string_view s);
std::string UCase(std::string_view s);
// 1-based character position of the first `find` in `s` at or after `start`, or 0 (also when start
// lies past the end). An empty `find` gives start. A start below 1 is error 5.
std::int32_t InStr(std::string_view s, std::string_view find, std::int32_t start = 1);
// Blanks (U+0020) cut from the left, the right or both ends.
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Trim(std::string_view s);

}  // namespace plat
