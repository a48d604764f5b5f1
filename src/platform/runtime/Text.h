// Conversions between the Japanese ANSI code page (CP932, the Windows Shift-JIS) and UTF-8, which is
// what the game's strings are in memory.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// CP932 bytes to UTF-8. A byte or pair that is no CP932 character becomes U+FFFD; a lead byte cut
// off by the end becomes U+FFFD too.
std::string Cp932ToUtf8(std::string_view bytes);
// UTF-8 to CP932. A character CP932 cannot hold, or a byte that is not UTF-8, becomes '?'.
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace plat
