#include "platform/runtime/Text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace plat {

namespace {
// One converter per direction and thread, opened on first use. "CP932" is the Windows variant of
// Shift-JIS (NEC and IBM extensions, the Windows mappings of the wave dash and the like), which
// is what the data files were written in; glibc's "SHIFT_JIS" would refuse or remap some of them.
// Bytes of the UTF-8 character at p: 1 for a byte that starts no valid sequence.
std::size_t Utf8SequenceLength(const char* p, std::size_t left) {
    auto c = static_cast<unsigned char>(p[0]);
    std::size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (n > left) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; what cannot be converted is skipped and `bad` written instead: one byte
    // of CP932, or one whole character of UTF-8.
    std::string Run(std::string_view in, std::string_view bad, bool fromUtf8) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        std::string out;
        out.reserve(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ (no such character) or EINVAL (cut off by the end): replace one byte, go on.
            out.append(bad);
            std::size_t skip = fromUtf8 ? Utf8SequenceLength(src, srcLeft) : 1;
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        return out;
    }

  private:
    iconv_t cd_;
};
}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
    // Plain ASCII needs no conversion; most fields are numbers.
    if (IsAscii(bytes)) return std::string(bytes);
    thread_local Converter conv("UTF-8", "CP932");
    return conv.Run(bytes, "\xEF\xBF\xBD", false);
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Converter conv("CP932", "UTF-8");
    return conv.Run(utf8, "?", true);
}

}  // namespace plat
