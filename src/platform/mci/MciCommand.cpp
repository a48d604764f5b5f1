/*
 * Turns one command string into a Command that Execute in Mci.cpp can act on, without touching a
 * device or a window. ParseCommand splits the text into words, takes the verb and the device name
 * from the first two, and hands the rest to the parser for that verb through a Words cursor. Each
 * of those parsers loops over keywords in whatever order they come, and the first error ends the
 * parse. Checks that need the movie or the window, such as whether a position lies within the
 * length, are left to the executing side.
 */
#include "platform/mci/MciCommand.h"

#include <charconv>

namespace plat::mci {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The whole word must be the number: "12" gives 12, while "12ms", "+5", an empty word and a value
// beyond 64 bits all give BadInteger. A leading minus is accepted. After a failure value may
// already hold the digits read, so callers must not use it.
MCIERROR ParseInteger(const std::string& word, std::int64_t& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first == last) return mcierr::BadInteger;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last) return mcierr::BadInteger;
    return mcierr::None;
}

// Walks the words after the command's fixed ones.
class Words {
  public:
    // Keeps a reference to the word list, so the list must outlive this object and stay unchanged.
    Words(const std::vector<std::string>& words, std::size_t start) : words_(words), next_(start) {}
    bool Done() const { return next_ >= words_.size(); }
    // Does not check for the end: call it only when Done() is false. Value and Number check for
    // themselves.
    std::string Keyword() { return Lower(words_[next_++]); }
    MCIERROR Value(std::string& out) {
        if (Done()) return mcierr::MissingParameter;
        out = words_[next_++];
        return mcierr::None;
    }
    MCIERROR Number(std::int64_t& out) {
        std::string word;
        if (MCIERROR e = Value(word)) return e;
        return ParseInteger(word, out);
    }

  private:
    const std::vector<std::string>& words_;
    std::size_t next_;
};

// A keyword with a value may be given once.
template <class T>
MCIERROR Once(std::optional<T>& slot, T value) {
    // A second value is refused even when it equals the first.
    if (slot) return mcierr::ConflictingFlags;
    slot = value;
    return mcierr::None;
}
// Here an empty string means "not given yet", so an empty value (a quoted "" in the command)
// counts as missing; stored, it would let a later duplicate slip through.
MCIERROR Once(std::string& slot, std::string value) {
    if (!slot.empty()) return mcierr::ConflictingFlags;
    if (value.empty()) return mcierr::MissingParameter;
    slot = std::move(value);
    return mcierr::None;
}

MCIERROR ParseOpen(Words& w, Command& c) {
    while (!w.Done()) {
        const std::string k = w.Keyword();
        std::string value;
        if (k == "alias") {
            if (MCIERROR e = w.Value(value)) return e;
            if (MCIERROR e = Once(c.alias, value)) return e;
        } else if (k == "type") {
            if (MCIERROR e = w.Value(value)) return e;
            if (MCIERROR e = Once(c.type, Lower(value))) return e;
        } else if (k == "parent") {
            std::int64_t hwnd = 0;
            if (MCIERROR e = w.Number(hwnd)) return e;
            if (MCIERROR e = Once(c.parent, hwnd)) return e;
        } else if (k == "style") {
            if (MCIERROR e = w.Value(value)) return e;
            value = Lower(value);
            std::int64_t n = 0;
            // ParseInteger returns nonzero on failure, so this rejects a word that is neither a
            // named style nor a number. The number itself is dropped and the word is kept as text.
            if (value != "child" && value != "popup" && value != "overlapped" && ParseInteger(value, n))
                return mcierr::UnrecognizedKeyword;
            if (MCIERROR e = Once(c.style, value)) return e;
        } else if (k == "wait") {
            c.wait = true;
        } else if (k == "notify") {
            c.notify = true;
        } else if (k == "shareable") {
            // Nothing to share with: one program, one movie.
        } else {
            return mcierr::UnrecognizedKeyword;
        }
    }
    return mcierr::None;
}

MCIERROR ParsePut(Words& w, Command& c) {
    while (!w.Done()) {
        const std::string k = w.Keyword();
        if (k == "window") {
            // The Done() test must come first, since Keyword() would read past the last word of
            // "put m window".
            if (w.Done() || w.Keyword() != "at") return mcierr::MissingParameter;
            std::int64_t v[4];
            // All four numbers are read before the range check, so "window at 0 0 320" reports a
            // missing parameter whatever the sizes are.
            for (auto& n : v)
                if (MCIERROR e = w.Number(n)) return e;
            // Keeps the narrowing casts below lossless. Negative sizes pass here and are refused
            // by Put in Mci.cpp.
            for (auto n : v)
                if (n < INT32_MIN || n > INT32_MAX) return mcierr::BadInteger;
            Placement p{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                        static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
            if (MCIERROR e = Once(c.window, p)) return e;
        } else if (k == "destination" || k == "source" || k == "frame" || k == "video") {
            return mcierr::UnsupportedFunction;
        } else if (k == "wait") {
            c.wait = true;
        } else if (k == "notify") {
            c.notify = true;
        } else {
            return mcierr::UnrecognizedKeyword;
        }
    }
    return c.window ? mcierr::None : mcierr::MissingParameter;
}

MCIERROR ParsePlay(Words& w, Command& c) {
    while (!w.Done()) {
        const std::string k = w.Keyword();
        std::int64_t n = 0;
        if (k == "from" || k == "to") {
            if (MCIERROR e = w.Number(n)) return e;
            // Both slots have the same type, so the conditional yields the slot itself and Once
            // writes into the Command. The order of from and to is not compared here; PlayCommand
            // does that.
            if (MCIERROR e = Once(k == "from" ? c.from : c.to, n)) return e;
        } else if (k == "wait") {
            c.wait = true;
        } else if (k == "notify") {
            c.notify = true;
        } else if (k == "fullscreen" || k == "repeat" || k == "reverse" || k == "window") {
            return mcierr::UnsupportedFunction;
        } else {
            return mcierr::UnrecognizedKeyword;
        }
    }
    return mcierr::None;
}

MCIERROR ParseFlagsOnly(Words& w, Command& c) {
    while (!w.Done()) {
        const std::string k = w.Keyword();
        if (k == "wait")
            c.wait = true;
        else if (k == "notify")
            c.notify = true;
        else
            return mcierr::UnrecognizedKeyword;
    }
    return mcierr::None;
}

MCIERROR ParseStatus(Words& w, Command& c) {
    while (!w.Done()) {
        const std::string k = w.Keyword();
        if (k == "mode" || k == "length" || k == "position" || k == "ready") {
            if (MCIERROR e = Once(c.statusItem, k)) return e;
        } else if (k == "wait") {
            c.wait = true;
        } else if (k == "notify") {
            c.notify = true;
        } else {
            return mcierr::UnrecognizedKeyword;
        }
    }
    // Exactly one item must be asked for: none is an error here, and a second one is already
    // refused by Once.
    return c.statusItem.empty() ? mcierr::MissingParameter : mcierr::None;
}

}  // namespace

// Changes only ASCII letters and ignores the locale, so the bytes of a UTF-8 name stay intact.
// Mci.cpp builds its device keys with it too, so a change here changes which aliases match.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

MCIERROR SplitWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return mcierr::UnterminatedQuote;
            // The quotes are left out and there is no escape for a quote inside. For "a b" at i =
            // 0, close is 4 and the word is the 3 characters from index 1. An empty pair of quotes
            // yields an empty word.
            words.emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const std::size_t start = i;
        // A quote ends a bare word even without a blank, so ab"c d" becomes the two words ab and c
        // d.
        while (i < text.size() && !IsBlank(text[i]) && text[i] != '"')
            ++i;
        words.emplace_back(text.substr(start, i - start));
    }
    return mcierr::None;
}

MCIERROR ParseCommand(std::string_view text, Command& out) {
    // Once relies on empty slots, so values left from an earlier command would be reported as
    // duplicates.
    out = Command{};
    std::vector<std::string> words;
    if (MCIERROR e = SplitWords(text, words)) return e;
    if (words.empty()) return mcierr::UnrecognizedCommand;

    const std::string verb = Lower(words[0]);
    if (verb == "open")
        out.verb = Verb::Open;
    else if (verb == "put")
        out.verb = Verb::Put;
    else if (verb == "play")
        out.verb = Verb::Play;
    else if (verb == "pause")
        out.verb = Verb::Pause;
    else if (verb == "resume")
        out.verb = Verb::Resume;
    else if (verb == "stop")
        out.verb = Verb::Stop;
    else if (verb == "close")
        out.verb = Verb::Close;
    else if (verb == "status")
        out.verb = Verb::Status;
    else
        return mcierr::UnrecognizedCommand;

    // This also guarantees that the cursor starting at index 2 is at most at the end of the list.
    if (words.size() < 2 || words[1].empty()) return mcierr::MissingParameter;
    // Keeps the case as given, because for open this is a file path. Execute lower-cases it when
    // it looks up a device.
    out.device = words[1];
    Words rest(words, 2);
    switch (out.verb) {
        case Verb::Open: {
            MCIERROR e = ParseOpen(rest, out);
            if (e) return e;
            // The file itself is the device's name when no alias is given.
            if (out.alias.empty()) out.alias = out.device;
            return mcierr::None;
        }
        case Verb::Put:
            return ParsePut(rest, out);
        case Verb::Play:
            return ParsePlay(rest, out);
        case Verb::Status:
            return ParseStatus(rest, out);
        case Verb::Pause:
        case Verb::Resume:
        case Verb::Stop:
        case Verb::Close:
            return ParseFlagsOnly(rest, out);
    }
    return mcierr::UnrecognizedCommand;
}

}  // namespace plat::mci
