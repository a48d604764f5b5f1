/*
 * String functions that count in characters over UTF-8 bytes, with positions starting at 1.
 * CharBytes decides where each character ends, and ByteOffset, Len, InStr and MapCase step through
 * the text with it, so they agree on the boundaries even in broken text. The cutting functions
 * turn a character count into a byte offset and copy that part out. Offsets are found by walking
 * from the front, so the cost grows with the position.
 */
#include "platform/runtime/VbString.h"

#include <vector>

#include "platform/runtime/Errors.h"

namespace plat {

namespace {
// Length in bytes of the character starting at s[i]. A byte that starts no valid UTF-8 sequence is a
// character of one byte, so broken text still has a length and can be cut without crashing.
std::size_t CharBytes(std::string_view s, std::size_t i) {
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, so they count as stray bytes. The
    // caller must pass i below s.size().
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Byte offset of the character with 0-based index `chars` (or the end).
std::size_t ByteOffset(std::string_view s, std::int64_t chars) {
    std::size_t i = 0;
    // Stops at the end of the text, so a count that is too large yields s.size(), which substr
    // accepts.
    while (chars > 0 && i < s.size()) {
        i += CharBytes(s, i);
        --chars;
    }
    return i;
}

// n must come from CharBytes for the same i, as the bytes are not checked again. E3 81 82 gives (3
// << 12) | (1 << 6) | 2 = 0x3042.
char32_t Decode(std::string_view s, std::size_t i, std::size_t n) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (n) {
        case 2:
            return static_cast<char32_t>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
        case 3:
            return static_cast<char32_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
        case 4:
            return static_cast<char32_t>(((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) |
                                         ((b(2) & 0x3F) << 6) | (b(3) & 0x3F));
        default:
            return b(0);
    }
}

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The cased letters of the Japanese character set: ASCII, full-width Latin, Greek and Cyrillic.
char32_t ToLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;                 // Ａ..Ｚ
    // 0x03A2 is an unassigned gap in the Greek capitals. Its counterpart 0x03C2, the final sigma,
    // is likewise left alone by ToUpper.
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 0x20;  // Α..Ω
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;                 // А..Я
    if (c == 0x0401) return 0x0451;                                  // Ё
    return c;
}
char32_t ToUpper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return c - 0x20;
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
    if (c == 0x0451) return 0x0401;
    return c;
}

template <class F>
std::string MapCase(std::string_view s, F map) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = CharBytes(s, i);
        auto c = static_cast<unsigned char>(s[i]);
        // Decoding a stray byte would turn it into a code point from 0x80 up, which Encode would
        // write as two bytes.
        if (n == 1 && c >= 0x80) {
            out += s[i];  // a stray byte stays as it is
        } else {
            Encode(map(Decode(s, i, n)), out);
        }
        i += n;
    }
    return out;
}
}  // namespace

std::int32_t Len(std::string_view s) {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += CharBytes(s, i))
        ++n;
    return n;
}

std::string Left(std::string_view s, std::int32_t n) {
    if (n < 0) Raise(err::Internal);
    return std::string(s.substr(0, ByteOffset(s, n)));
}

std::string Right(std::string_view s, std::int32_t n) {
    if (n < 0) Raise(err::Internal);
    std::int32_t len = Len(s);
    if (n >= len) return std::string(s);
    // Skips the first len - n characters: for "abcde" and 2 that is 3, leaving "de".
    return std::string(s.substr(ByteOffset(s, len - n)));
}

std::string Mid(std::string_view s, std::int32_t start, std::int32_t n) {
    if (start < 1) Raise(err::Internal);
    // A start beyond the text lands on its end, so the result is empty rather than an error.
    std::size_t from = ByteOffset(s, start - 1);
    // A negative n means everything from start on.
    if (n < 0) return std::string(s.substr(from));
    std::string_view rest = s.substr(from);
    return std::string(rest.substr(0, ByteOffset(rest, n)));
}

std::string LCase(std::string_view s) {
    return MapCase(s, ToLower);
}
std::string UCase(std::string_view s) {
    return MapCase(s, ToUpper);
}

std::int32_t InStr(std::string_view s, std::string_view find, std::int32_t start) {
    if (start < 1) Raise(err::Internal);
    // Tested before the empty search text, so an empty s gives 0 whatever is sought.
    if (start > Len(s)) return 0;
    if (find.empty()) return start;
    std::size_t from = ByteOffset(s, start - 1);
    // Search whole characters only, so a match never starts inside a character.
    std::int32_t index = start;
    // index counts characters while i counts bytes. Searching "abcabc" for "c" from 4 begins at
    // byte 3 and returns 6, a position in the whole text and not relative to start.
    for (std::size_t i = from; i < s.size(); i += CharBytes(s, i), ++index)
        if (s.compare(i, find.size(), find) == 0) return index;
    return 0;
}

std::string LTrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
    std::size_t n = s.size();
    // Going back byte by byte is sound because 0x20 never occurs inside a multi-byte UTF-8
    // character. Tabs and full-width spaces stay.
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) {
    return LTrim(RTrim(s));
}

}  // namespace plat
