// The command-string parser behind mciSendString: words, keywords and their values, checked against
// what each command accepts. It opens nothing; Mci.cpp carries the commands out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mci/Mci.h"

namespace plat::mci {

enum class Verb { Open, Put, Play, Pause, Resume, Stop, Close, Status };

struct Placement {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

struct Command {
    Verb verb = Verb::Open;
    std::string device;  // open: the file (or device) as written; otherwise the alias, or "all"
    std::string alias;   // open
    std::string type;    // open, lower-cased
    std::optional<std::int64_t> parent;
    std::string style;  // open: "child", "popup", "overlapped" or a number, lower-cased
    std::optional<Placement> window;
    std::optional<std::int64_t> from, to;  // play, in ms
    std::string statusItem;                // status, lower-cased
    bool wait = false;
    bool notify = false;
};

// Splits a command into words. Blanks and tabs separate words; a double quote starts a word that runs
// to the next double quote (the quotes are not part of it, and the word may be empty). A quote that is
// never closed is UnterminatedQuote.
MCIERROR SplitWords(std::string_view text, std::vector<std::string>& words);

// Parses one command. On failure `out` is unspecified.
MCIERROR ParseCommand(std::string_view text, Command& out);

// ASCII lower case, for keywords and aliases.
std::string Lower(std::string_view s);

}  // namespace plat::mci
