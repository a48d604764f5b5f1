/*
 * Plays the host without a screen, a sound device or real time: the clock moves only when a call
 * here moves it. A script or a test puts steps into one queue sorted by elapsed time; pumping
 * input, or asking for a box answer, delivers those that have come due to the input sink, the
 * answer queues or a PNG file. Sleeping, pumping with a wait and waiting for a vertical blank go
 * through Advance, which pulls audio for the time passed and throws SimStop at the time limit or
 * after an interrupt. What happens is written as log lines that start with the elapsed
 * milliseconds, and records, boxes and frames are also kept when keepRecords_ is set.
 */
#include "platform/host/SimHost.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "platform/settings/Settings.h"

namespace plat {
namespace {

// A volatile sig_atomic_t is the kind of variable a signal handler may write. InterruptSimRuns
// only sets it; CheckLimit reads it and throws from ordinary code. Nothing sets it back to 0, so
// every host in the process stops at its next clock step.
volatile std::sig_atomic_t g_interrupted = 0;

namespace fs = std::filesystem;

// Far from zero and from the wrap, like the uptime of a machine that has run for a while.
constexpr std::uint64_t kStartTick = 10'000'000;
// Reads of the clock or the keys in a row, with no wait between them, after which a millisecond passes
// anyway: a loop that spins without pumping must still see time go by.
constexpr unsigned kSpinLimit = 1000;

// Several names may share one key, as Del and Delete do. SimKeyByName accepts them all, while
// SimKeyName takes the first match, so the order of the table decides what the log says.
struct KeyName {
    const char* name;
    int key;
};
// The first name of a key is the one the log uses.
constexpr KeyName kKeyNames[] = {
    {"Left", vk::Left},       {"Right", vk::Right},     {"Up", vk::Up},           {"Down", vk::Down},
    {"Num0", vk::Numpad0},    {"Num1", 0x61},           {"Num2", vk::Numpad2},    {"Num3", 0x63},
    {"Num4", vk::Numpad4},    {"Num5", 0x65},           {"Num6", vk::Numpad6},    {"Num7", 0x67},
    {"Num8", vk::Numpad8},    {"Num9", 0x69},           {"Del", vk::Delete},      {"Delete", vk::Delete},
    {"Esc", vk::Escape},      {"Escape", vk::Escape},   {"Enter", vk::Return},    {"Return", vk::Return},
    {"Space", vk::Space},     {"Backspace", vk::Back},  {"Tab", vk::Tab},         {"Shift", vk::Shift},
    {"Ctrl", vk::Control},    {"Control", vk::Control}, {"Numpad2", vk::Numpad2}, {"Numpad4", vk::Numpad4},
    {"Numpad6", vk::Numpad6}, {"Numpad8", vk::Numpad8},
};

// Only ASCII names are compared here. The casts to unsigned char matter because tolower is
// undefined for the negative values a plain char can hold.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Keeps a log line on one line and its strings readable.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            // The backslash itself is doubled, so a backslash followed by an n in the text stays
            // distinct in the log from a real line break.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}
std::string Quote(std::string_view s) {
    return "\"" + Escape(s) + "\"";
}

// Escapes only line breaks, since Line passes it details whose strings have often been through
// Quote already; escaping quotes and backslashes again would double them.
std::string OneLine(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Fingerprints a picture so that two log lines can be compared without the pixels. The pitch
// counts pixels, not bytes, and padding beyond w never enters the hash.
std::uint64_t HashPixels(const std::uint32_t* p, int w, int h, int pitch) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a, a word at a time
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = p + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            // The top byte is masked off, so two pictures that differ only there hash the same.
            hash ^= row[x] & 0x00FFFFFFu;
            hash *= 0x100000001b3ull;
        }
    }
    // The size goes in last, width in the upper half and height in the lower, so an all-black 2x3
    // picture and an all-black 3x2 one, with the same six pixels, still differ. The cast keeps the
    // height within its 32 bits.
    hash ^= static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h);
    return hash * 0x100000001b3ull;
}

std::string Hex(std::uint64_t v) {
    // Sixteen digits and the terminating zero; the zero padding gives every hash the same width in
    // the log.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Finds the folder through the running executable's link under /proc, so it does not depend on
// where the program was started. The current directory is used only when that link cannot be read.
std::string DefaultProgramDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    fs::path dir = exe.parent_path();
    // Test programs live one folder below the program's, where data/ is.
    if (!fs::exists(dir / "data", ec) && fs::exists(dir.parent_path() / "data", ec)) dir = dir.parent_path();
    return dir.string();
}

// Creates a fresh folder for each call, as mkdtemp replaces the X's in place with a unique ending.
// An empty result means that it could not be made; the constructor then leaves settingsDir_ empty
// and the destructor removes nothing.
std::string MakeTempRoot() {
    std::string tmpl = (fs::temp_directory_path() / "zq-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Returns a view into the caller's text, so the result lives only as long as that text does.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// ---- key names ----

int SimKeyByName(std::string_view name) {
    // The table comes first, then single letters and digits, whose key codes equal their
    // upper-case characters, then F1 to F12. A lone "f" is therefore the letter key, while "F5"
    // gives 0x70 + 5 - 1 = 0x74. A name that fits none of these gives -1.
    for (const KeyName& k : kKeyNames)
        if (EqualsNoCase(name, k.name)) return k.key;
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) return 0x70 + n - 1;
    }
    return -1;
}

// Goes the other way for the log: 0x61 becomes "Num1" from the table, 0x75 becomes "F6", and a key
// with no name is written in hexadecimal, as in "vkBA".
std::string SimKeyName(int key) {
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return k.name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x70 + 1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "vk%02X", key & 0xFF);
    return buf;
}

// ---- script ----

SimScript ParseSimScript(std::string_view text) {
    // Reads one command per line while keeping a running time in at. Only "wait" moves that time;
    // every step takes its current value, so steps with no wait between them fall due together and
    // keep their order. For example "wait 100", "tap F2", "wait 50" puts the tap at 100 and, with
    // no "run" line, ends the run at 150.
    SimScript script;
    std::uint64_t at = 0;
    int lineNo = 0;
    bool ended = false;
    auto fail = [&](const std::string& msg) -> void {
        // Every error leaves the parser this way, with the script's line number in front, so a
        // script is either returned whole or not at all.
        throw std::runtime_error("line " + std::to_string(lineNo) + ": " + msg);
    };
    auto number = [&](std::string_view s, const char* what) -> std::uint64_t {
        s = Trim(s);
        if (s.empty()) fail(std::string("expected ") + what);
        std::uint64_t v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                fail(std::string("expected ") + what + ", got \"" + std::string(s) + "\"");
            // Checked before multiplying: a v that passes is at most (UINT64_MAX - 9) / 10, so v *
            // 10 + 9 still fits and the value cannot wrap to a small one.
            if (v > (UINT64_MAX - 9) / 10) fail(std::string(what) + " too large");
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return v;
    };
    // Stamps the step with the current script time and line, so the command branches below fill in
    // only what is particular to them.
    auto add = [&](SimStep step) {
        step.at = at;
        step.line = lineNo;
        script.steps.push_back(std::move(step));
    };

    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // Lets scripts with Windows line endings parse like the others.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;

        std::size_t sp = line.find_first_of(" \t");
        std::string_view cmd = line.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
        std::string_view arg = Trim(rest);

        // "run" fixes the end of the script, so a timed step after it could fall beyond that end.
        // The set-up commands carry no time and apply to the whole run, so they may stand
        // anywhere.
        if (ended && !EqualsNoCase(cmd, "display") && !EqualsNoCase(cmd, "audio") &&
            !EqualsNoCase(cmd, "setting"))
            fail("nothing but set-up may follow \"run\"");

        // The rest of the line; quotes keep spaces at either end.
        auto textOf = [](std::string_view tt) {
            // Without quotes on both ends the text is taken as it stands, backslashes included.
            // Inside quotes \n and \t become a line break and a tab, and a backslash before
            // another character gives that character, so \" is a quote. A lone quote mark is too
            // short to be a pair and stays as text.
            std::string value;
            if (tt.size() >= 2 && tt.front() == '"' && tt.back() == '"') {
                tt = tt.substr(1, tt.size() - 2);
                for (std::size_t i = 0; i < tt.size(); ++i) {
                    if (tt[i] == '\\' && i + 1 < tt.size()) {
                        char e = tt[++i];
                        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    } else {
                        value += tt[i];
                    }
                }
            } else {
                value = std::string(tt);
            }
            return value;
        };

        if (EqualsNoCase(cmd, "wait")) {
            at += number(arg, "milliseconds");
        } else if (EqualsNoCase(cmd, "down") || EqualsNoCase(cmd, "up") || EqualsNoCase(cmd, "tap")) {
            int key = SimKeyByName(arg);
            if (key < 0) fail("unknown key \"" + std::string(arg) + "\"");
            SimStep s;
            s.kind = EqualsNoCase(cmd, "down") ? SimStep::Kind::KeyDown
                     : EqualsNoCase(cmd, "up") ? SimStep::Kind::KeyUp
                                               : SimStep::Kind::KeyTap;
            s.key = key;
            add(s);
        } else if (EqualsNoCase(cmd, "type")) {
            SimStep s;
            // "type" does not send key presses: it queues the text as the answer to an input box,
            // confirmed with OK. The answer joins the queue when its time comes and waits there
            // for a box to ask.
            s.kind = SimStep::Kind::InputBoxAnswer;
            s.ok = true;
            s.text = textOf(arg);
            add(s);
        } else if (EqualsNoCase(cmd, "inputbox") || EqualsNoCase(cmd, "msgbox")) {
            SimStep s;
            s.kind =
                EqualsNoCase(cmd, "msgbox") ? SimStep::Kind::MsgBoxAnswer : SimStep::Kind::InputBoxAnswer;
            if (EqualsNoCase(arg, "ok")) {
                s.ok = true;
                // The text to return is not known yet; ScriptedBoxAnswer takes the default text of
                // the box that is asked about. For a message box the flag has no effect, as Apply
                // drops it.
                s.useDefault = true;
            } else if (EqualsNoCase(arg, "cancel")) {
                s.ok = false;
            } else if (EqualsNoCase(arg, "close")) {
                s.ok = false;
                // Close differs from cancel: cancel answers the box at once, while close lets it
                // open for real and then sends a close event. See ScriptedBoxAnswer.
                s.close = true;
            } else {
                fail(std::string(cmd) + " takes ok, cancel or close");
            }
            add(s);
        } else if (EqualsNoCase(cmd, "dblclick")) {
            SimStep s;
            s.kind = SimStep::Kind::Event;
            s.event.type = HostEvent::Type::ListDoubleClick;
            // The number is parsed as 64 bits, so it is capped before the cast; a huge entry
            // becomes INT32_MAX instead of wrapping to a negative or a small index.
            s.event.index = static_cast<int>(std::min<std::uint64_t>(number(arg, "a list entry"), INT32_MAX));
            add(s);
        } else if (EqualsNoCase(cmd, "close") || EqualsNoCase(cmd, "minimize") ||
                   EqualsNoCase(cmd, "minimise") || EqualsNoCase(cmd, "restore")) {
            if (!arg.empty()) fail(std::string(cmd) + " takes nothing");
            SimStep s;
            s.kind = SimStep::Kind::Event;
            s.event.type = EqualsNoCase(cmd, "close")     ? HostEvent::Type::Close
                           : EqualsNoCase(cmd, "restore") ? HostEvent::Type::Restore
                                                          : HostEvent::Type::Minimize;
            add(s);
        } else if (EqualsNoCase(cmd, "save")) {
            if (arg.empty()) fail("save needs a file name");
            SimStep s;
            s.kind = SimStep::Kind::SaveWindow;
            s.text = std::string(arg);
            add(s);
        } else if (EqualsNoCase(cmd, "run")) {
            if (arg.empty()) {
                script.runToEnd = true;
            } else {
                std::size_t sp2 = arg.find_first_of(" \t");
                if (!EqualsNoCase(arg.substr(0, sp2), "until") || sp2 == std::string_view::npos)
                    fail("run takes nothing or \"until MS\"");
                std::uint64_t t = number(arg.substr(sp2 + 1), "milliseconds");
                // The time after "until" counts from the start of the run, not from this line.
                // After "wait 300", "run until 200" is refused because steps may already stand at
                // 300, while "run until 300" is allowed.
                if (t < at)
                    fail("run until " + std::to_string(t) + " is before this line's time " +
                         std::to_string(at));
                script.until = t;
            }
            ended = true;
        } else if (EqualsNoCase(cmd, "display")) {
            if (EqualsNoCase(arg, "8"))
                script.display = SimHost::DisplayOf(8);
            else if (EqualsNoCase(arg, "16") || EqualsNoCase(arg, "16-565"))
                script.display = SimHost::DisplayOf(16);
            else if (EqualsNoCase(arg, "16-555"))
                script.display = SimHost::DisplayOf(16, true);
            else if (EqualsNoCase(arg, "24"))
                script.display = SimHost::DisplayOf(24);
            else if (EqualsNoCase(arg, "32"))
                script.display = SimHost::DisplayOf(32);
            else
                fail("display takes 8, 16, 16-565, 16-555, 24 or 32");
        } else if (EqualsNoCase(cmd, "setting")) {
            // Splits off the section and the key at blanks and leaves the rest as the value, so a
            // value may hold blanks without quotes: "setting Game Name Big Map" gives section
            // Game, key Name, value "Big Map". A missing value is stored as an empty string; a
            // missing key is an error.
            const std::size_t s1 = arg.find_first_of(" \t");
            const std::string_view afterSection =
                s1 == std::string_view::npos ? std::string_view{} : Trim(arg.substr(s1 + 1));
            const std::size_t s2 = afterSection.find_first_of(" \t");
            if (s1 == std::string_view::npos || afterSection.empty()) fail("setting takes SECTION KEY VALUE");
            const std::string_view value =
                s2 == std::string_view::npos ? std::string_view{} : Trim(afterSection.substr(s2 + 1));
            script.settings.push_back(
                {std::string(arg.substr(0, s1)), std::string(afterSection.substr(0, s2)), textOf(value)});
        } else if (EqualsNoCase(cmd, "audio")) {
            if (EqualsNoCase(arg, "none"))
                script.audio = false;
            else if (EqualsNoCase(arg, "on"))
                script.audio = true;
            else
                fail("audio takes none or on");
        } else {
            fail("unknown command \"" + std::string(cmd) + "\"");
        }
    }
    // With no "run" line the script ends at the time its waits add up to. That may be later than
    // its last step, so a closing "wait" gives the program time to react to it.
    if (!script.runToEnd && !script.until) script.until = at;
    return script;
}

// ---- PNG ----

bool WritePng(const std::string& path, const std::uint32_t* pixels, int w, int h, int pitch) {
    if (!pixels || w <= 0 || h <= 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp on purpose: a libpng error jumps back to that line, and an object with a
    // destructor created after it would be jumped over without being destroyed.
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    bool ok = false;
    // setjmp returns 0 the first time and non-zero when libpng jumps back on an error. The body is
    // then skipped with ok still false, and control reaches the clean-up below either way.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* src = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
            for (int x = 0; x < w; ++x) {
                row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing comes first in the expression so that it happens even when writing has failed. Its
    // result counts, because buffered data may reach the disk only here and a full disk would show
    // up now.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// ---- SimHost ----

SimHost::SimHost() : now_(kStartTick), start_(kStartTick) {
    // tempRoot_ has to be set before settingsDir_ is built from it. The destructor deletes the
    // whole root, so settings written under it last no longer than the host.
    programDir_ = DefaultProgramDir();
    tempRoot_ = MakeTempRoot();
    // Not made yet: the settings store makes it on its first write.
    settingsDir_ = tempRoot_.empty() ? std::string() : tempRoot_ + "/settings";
}

SimHost::~SimHost() {
    // A test that forgot to take its host away leaves none rather than a dangling one.
    if (HasHost() && &TheHost() == this) SetHost(nullptr);
    if (!tempRoot_.empty()) {
        std::error_code ec;
        fs::remove_all(tempRoot_, ec);
    }
}

// The masks say which bits of a 16-bit pixel hold each colour: 0xF800, 0x07E0 and 0x001F are 5, 6
// and 5 bits, and the 555 form gives green 5 bits and leaves the top bit unused. rgb555 matters
// only at 16 bits; at 24 and 32 the masks keep DisplayInfo's defaults.
DisplayInfo SimHost::DisplayOf(int bitsPerPixel, bool rgb555) {
    DisplayInfo d;
    d.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 8) {
        d.redMask = d.greenMask = d.blueMask = 0;  // palettised
    } else if (bitsPerPixel == 16) {
        if (rgb555) {
            d.redMask = 0x7C00, d.greenMask = 0x03E0, d.blueMask = 0x001F;
        } else {
            d.redMask = 0xF800, d.greenMask = 0x07E0, d.blueMask = 0x001F;
        }
    }
    return d;
}

void SimHost::SetClock(std::uint64_t tick) {
    // Taken before now_ changes. Moving start_ by the same amount keeps the distance between the
    // two, so the program sees a new tick count while scheduled steps, log times and the time
    // limit stay where they were.
    std::uint64_t elapsed = Elapsed();
    now_ = tick;
    start_ = tick - elapsed;
}

// Follows the log to tell whether an error report is the last thing on show. A run-time error at
// the end, or a message box with an exclamation or critical icon, sets the flag; a later frame,
// input box or other message box clears it. Other kinds of line leave it alone.
void SimErrorReportWatch::See(const std::string& line) {
    // "TIME KIND DETAIL"
    const std::size_t a = line.find(' ');
    if (a == std::string::npos) return;
    const std::size_t b = line.find(' ', a + 1);
    const std::string kind = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (kind == "end" && line.find(" end run-time error ") != std::string::npos)
        errorReport_ = true;
    else if (kind == "frame" || kind == "inputbox")
        errorReport_ = false;
    else if (kind == "msgbox")
        errorReport_ = line.find(" icon=exclamation ") != std::string::npos ||
                       line.find(" icon=critical ") != std::string::npos;
}

void InterruptSimRuns() {
    g_interrupted = 1;
}

// Step times count from the host's start, so steps loaded late that are already due go out at the
// next delivery. The settings are saved here, so a program has to read them after this call to see
// them. A script with "run" alone clears the time limit.
void SimHost::Load(const SimScript& script) {
    for (const SimStep& s : script.steps)
        Schedule(s);
    if (!script.settings.empty()) {
        SettingsStore store(settingsDir_ + "/settings.ini");
        for (const SimScript::Setting& v : script.settings) {
            store.Save(kSimSettingsApp, v.section, v.key, v.value);
            Line("settings", "preset " + v.section + "/" + v.key + "=" + v.value);
        }
    }
    if (script.display) display_ = *script.display;
    audioAvailable_ = script.audio;
    timeLimit_ = script.runToEnd ? std::nullopt : script.until;
}

// Each line is flushed at once, so the log is complete up to the last event even if the program
// then crashes. The string is moved into log_ last, because the file and onLine need it before
// that.
void SimHost::Line(const std::string& kind, const std::string& detail) {
    std::string s = std::to_string(Elapsed()) + " " + kind;
    if (!detail.empty()) s += " " + OneLine(detail);
    if (logFile_) {
        std::fputs(s.c_str(), logFile_);
        std::fputc('\n', logFile_);
        std::fflush(logFile_);
    }
    if (onLine) onLine(s);
    if (keepRecords_) log_.push_back(std::move(s));
}

// Holds only what came through Record while keepRecords_ was set. Boxes answered by the script go
// to boxes_ and are not found here.
std::vector<std::string> SimHost::Records(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& [k, d] : records_)
        if (k == kind) out.push_back(d);
    return out;
}

std::uint32_t SimHost::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelsW_ || y >= pixelsH_) return 0;
    return pixels_[static_cast<std::size_t>(y) * pixelsW_ + x];
}

bool SimHost::SaveWindowPng(const std::string& path) const {
    return WritePng(path, pixels_.data(), pixelsW_, pixelsH_, pixelsW_);
}

// ---- clock ----

void SimHost::CheckLimit() {
    // Never while unwinding: a destructor that waits must not throw a second time.
    if (std::uncaught_exceptions() > 0) return;
    // An interrupt is checked before the time limit, so it also stops a run that has no limit.
    // Both stops are copied to lastStop_ before the throw, which keeps the reason readable after
    // the exception has been caught.
    if (g_interrupted) {
        SimStop stop{SimStop::Reason::Interrupted, "interrupted by a signal"};
        lastStop_ = stop;
        throw stop;
    }
    // The limit itself still belongs to the run: with a limit of 500 the program goes on at 500
    // and is stopped at 501.
    if (!timeLimit_ || Elapsed() <= *timeLimit_) return;
    SimStop stop{SimStop::Reason::TimeLimit, "time limit at " + std::to_string(*timeLimit_) + " ms"};
    lastStop_ = stop;
    throw stop;
}

void SimHost::Advance(std::uint64_t ms) {
    // Checked before and after: the first stops an interrupted or finished run before time moves,
    // the second catches the step that crosses the limit. Audio for the whole step is pulled in
    // between. Advance delivers no input, so a long sleep leaves due steps queued until the next
    // delivery.
    CheckLimit();
    now_ += ms;
    spinCalls_ = 0;
    PullWithClock(ms);
    CheckLimit();
}

void SimHost::Spin() {
    // Advance sets the counter back to 0, so only calls with no wait between them add up. The
    // thousandth reading in a row costs one millisecond, which lets a loop that merely watches the
    // clock reach its end.
    if (++spinCalls_ >= kSpinLimit) Advance(1);
}

std::uint32_t SimHost::TickCount() {
    Spin();
    // The clock is kept in 64 bits and cut to 32 here, so the program sees the count wrap to 0
    // after 4294967295.
    return static_cast<std::uint32_t>(now_);
}

void SimHost::Sleep(std::uint32_t ms) {
    Advance(ms);
}

void SimHost::WaitForVerticalBlank() {
    // Boundaries at ceil(k * 1000 / 60) ms of the tick count; always the next one, even when on one.
    std::uint64_t k = now_ * 60 / 1000 + 1;
    // Adding 59 before dividing by 60 rounds up. From tick 10000000, k is 600001 and the boundary
    // 10000017, so the wait is 17 ms; the next waits are 17 and 16, which makes 50 ms for three
    // frames with no drift.
    std::uint64_t boundary = (k * 1000 + 59) / 60;
    Advance(boundary - now_);
}

// ---- input ----

void SimHost::Schedule(SimStep step) {
    // upper_bound places a step after those with the same time, so steps due together run in the
    // order they were scheduled. Click relies on this: its press and release carry the same time
    // and must not change places.
    auto pos = std::upper_bound(steps_.begin(), steps_.end(), step.at,
                                [](std::uint64_t at, const SimStep& s) { return at < s.at; });
    steps_.insert(pos, std::move(step));
}

// Only queues the key, at the current time; the sink hears of it at the next delivery, never from
// inside this call.
void SimHost::KeyDown(int virtualKey) {
    SimStep s;
    s.kind = SimStep::Kind::KeyDown;
    s.key = virtualKey;
    s.at = Elapsed();
    Schedule(s);
}
void SimHost::KeyUp(int virtualKey) {
    SimStep s;
    s.kind = SimStep::Kind::KeyUp;
    s.key = virtualKey;
    s.at = Elapsed();
    Schedule(s);
}
void SimHost::TapKey(int virtualKey) {
    SimStep s;
    s.kind = SimStep::Kind::KeyTap;
    s.key = virtualKey;
    s.at = Elapsed();
    Schedule(s);
}
void SimHost::Post(const HostEvent& event) {
    SimStep s;
    s.kind = SimStep::Kind::Event;
    s.event = event;
    s.at = Elapsed();
    Schedule(s);
}
void SimHost::DoubleClickList(int index) {
    HostEvent e{HostEvent::Type::ListDoubleClick, {}, 0, 0, 1, index};
    Post(e);
}
void SimHost::TypeText(const std::string& text) {
    HostEvent e{HostEvent::Type::TextInput, text, 0, 0, 1, -1};
    Post(e);
}
void SimHost::Click(int x, int y) {
    Post(HostEvent{HostEvent::Type::MouseDown, {}, x, y, 1, -1});
    Post(HostEvent{HostEvent::Type::MouseUp, {}, x, y, 1, -1});
}

void SimHost::AnswerMsgBox(bool ok) {
    msgAnswers_.push_back(Answer{ok, false, {}});
}
void SimHost::AnswerInputBox(const std::string& text) {
    inputAnswers_.push_back(Answer{true, false, text});
}
void SimHost::AcceptInputBox() {
    inputAnswers_.push_back(Answer{true, true, {}});
}
void SimHost::CancelInputBox() {
    inputAnswers_.push_back(Answer{false, false, {}});
}
void SimHost::CloseMsgBox() {
    msgAnswers_.push_back(Answer{false, false, {}, true});
}
void SimHost::CloseInputBox() {
    inputAnswers_.push_back(Answer{false, false, {}, true});
}
// Swaps the next queued answer for a close, so the answers behind it still meet the boxes they
// were meant for. With nothing queued, the close is simply added.
void SimHost::CloseBoxInstead(const std::string& kind) {
    std::deque<Answer>& queue = kind == "inputbox" ? inputAnswers_ : msgAnswers_;
    if (!queue.empty()) queue.pop_front();
    queue.push_front(Answer{false, false, {}, true});
}

void SimHost::Apply(const SimStep& s) {
    switch (s.kind) {
        case SimStep::Kind::KeyDown:
        case SimStep::Kind::KeyUp:
        case SimStep::Kind::KeyTap: {
            const char* what = s.kind == SimStep::Kind::KeyDown ? "down"
                               : s.kind == SimStep::Kind::KeyUp ? "up"
                                                                : "tap";
            // Logged before the sink is told, so whatever the program does in response comes after
            // its cause in the log. Without a sink the step is still logged and used up.
            Line("key", std::string(what) + " " + SimKeyName(s.key));
            if (!sink_) return;
            // A tap passes both tests, giving a press and then a release within one delivery.
            if (s.kind != SimStep::Kind::KeyUp) sink_->OnKey(s.key, true);
            if (s.kind != SimStep::Kind::KeyDown) sink_->OnKey(s.key, false);
            return;
        }
        case SimStep::Kind::Event: {
            const HostEvent& e = s.event;
            std::string d;
            switch (e.type) {
                case HostEvent::Type::TextInput:
                    d = "text " + Quote(e.text);
                    break;
                case HostEvent::Type::MouseDown:
                    d = "mousedown " + std::to_string(e.x) + "," + std::to_string(e.y);
                    break;
                case HostEvent::Type::MouseUp:
                    d = "mouseup " + std::to_string(e.x) + "," + std::to_string(e.y);
                    break;
                case HostEvent::Type::MouseDoubleClick:
                    d = "mousedblclick " + std::to_string(e.x) + "," + std::to_string(e.y);
                    break;
                case HostEvent::Type::ListDoubleClick:
                    d = "dblclick " + std::to_string(e.index);
                    break;
                case HostEvent::Type::Close:
                    d = "close";
                    break;
                case HostEvent::Type::Minimize:
                    d = "minimize";
                    break;
                case HostEvent::Type::Restore:
                    d = "restore";
                    break;
                case HostEvent::Type::FocusGained:
                    d = "focus gained";
                    break;
                case HostEvent::Type::FocusLost:
                    d = "focus lost";
                    break;
                case HostEvent::Type::Expose:
                    d = "expose";
                    break;
            }
            Line("input", d);
            if (sink_) sink_->OnEvent(e);
            return;
        }
        case SimStep::Kind::MsgBoxAnswer:
            msgAnswers_.push_back(Answer{s.ok, false, {}, s.close});
            return;
        case SimStep::Kind::InputBoxAnswer:
            inputAnswers_.push_back(Answer{s.ok, s.useDefault, s.text, s.close});
            return;
        case SimStep::Kind::SaveWindow:
            if (pixels_.empty())
                Line("save", s.text + " failed: nothing shown yet");
            else if (!SaveWindowPng(s.text))
                Line("save", s.text + " failed: cannot write the file");
            else
                Line("save", s.text);
            return;
    }
}

void SimHost::Deliver() {
    while (!steps_.empty() && steps_.front().at <= Elapsed()) {
        // The step is taken off the queue before it is applied. The sink may schedule more steps,
        // which would upset a reference into the queue, and if it throws, the step is not
        // delivered twice. A new step that is already due goes out in this same loop.
        SimStep s = std::move(steps_.front());
        steps_.pop_front();
        Apply(s);
    }
}

void SimHost::PumpInput(int waitMs) {
    // The length of the wait is not used: any positive wait moves the clock by pumpStep_. Time
    // moves before delivery, so a step falling due within the wait arrives in this call.
    if (waitMs > 0)
        Advance(pumpStep_);
    else
        Spin();
    Deliver();
}

// ---- window ----

void SimHost::SetWindowClientSize(int w, int h) {
    // Nothing is logged when nothing changes, so repeated calls with the same values do not fill
    // the log. The other window setters follow the same rule, except the icon and focus, which are
    // logged each time.
    if (w == clientW_ && h == clientH_) return;
    clientW_ = w;
    clientH_ = h;
    Line("window", "size " + std::to_string(w) + "x" + std::to_string(h));
}
void SimHost::SetWindowTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    Line("window", "title " + Quote(title));
}
void SimHost::SetWindowIcon(const std::vector<std::uint32_t>&, int w, int h) {
    Line("window", "icon " + std::to_string(w) + "x" + std::to_string(h));
}
void SimHost::ShowWindow(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Line("window", visible ? "shown" : "hidden");
}
void SimHost::CenterWindow() {
    // Centres the client area: 640x400 on an 800x600 screen goes to 80,100. A client area larger
    // than the screen gives negative positions.
    SetWindowPosition((display_.screenWidth - clientW_) / 2, (display_.screenHeight - clientH_) / 2);
}
void SimHost::WindowPosition(int& x, int& y) const {
    x = posX_;
    y = posY_;
}
void SimHost::SetWindowPosition(int x, int y) {
    if (x == posX_ && y == posY_) return;
    posX_ = x;
    posY_ = y;
    Line("window", "position " + std::to_string(x) + "," + std::to_string(y));
}
void SimHost::Focus() {
    Line("window", "focus");
}

void SimHost::Present(const std::uint32_t* pixels, int w, int h, int pitch) {
    if (!pixels || w <= 0 || h <= 0) return;
    pixelsW_ = w;
    pixelsH_ = h;
    // Rows are copied without the caller's padding, so the stored pitch equals the width. PixelAt,
    // the hash and the PNG writer all count on that, and equal pictures hash alike whatever pitch
    // they came with.
    pixels_.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch, w,
                    pixels_.begin() + static_cast<std::ptrdiff_t>(y) * w);
    // Every accepted call counts as a frame, even when the picture has not changed. Numbers start
    // at 1 and are also used in the file names, so a log line and its image can be matched.
    SimFrame f{++frameCount_, Elapsed(), w, h, HashPixels(pixels_.data(), w, h, w)};
    if (keepRecords_) frames_.push_back(f);
    Line("frame",
         std::to_string(f.index) + " " + std::to_string(w) + "x" + std::to_string(h) + " " + Hex(f.hash));
    if (!frameDir_.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(f.index));
        if (!SaveWindowPng((fs::path(frameDir_) / name).string()))
            Line("save", std::string(name) + " failed");
    }
}

void SimHost::ShowCursor(bool visible) {
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    Line("window", visible ? "cursor shown" : "cursor hidden");
}
void SimHost::StartTextInput() {
    if (!textInput_) Line("window", "text input on");
    textInput_ = true;
}
void SimHost::StopTextInput() {
    if (textInput_) Line("window", "text input off");
    textInput_ = false;
}

// ---- audio ----

bool SimHost::OpenAudio(const AudioSpec& spec, AudioCallback callback) {
    if (!audioAvailable_) {
        Line("audio", "no device");
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(audioLock_);
    audioSpec_ = spec;
    audioCallback_ = std::move(callback);
    audioOpen_ = true;
    // Leftover time from an earlier device is dropped, so a new one starts on a whole frame.
    audioDebt_ = 0;
    Line("audio", "open " + std::to_string(spec.rate) + " Hz " + std::to_string(spec.channels) + " ch");
    return true;
}

void SimHost::CloseAudio() {
    std::lock_guard<std::recursive_mutex> lock(audioLock_);
    if (!audioOpen_) return;
    audioOpen_ = false;
    audioCallback_ = nullptr;
    Line("audio", "closed");
}

// Lets a test take sound directly, without moving the clock. The buffer starts as silence and
// holds frames times channels samples; the result is empty when no device is open.
std::vector<std::int16_t> SimHost::PullAudio(int frames) {
    std::lock_guard<std::recursive_mutex> lock(audioLock_);
    if (!audioOpen_ || frames <= 0 || !audioCallback_) return {};
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * audioSpec_.channels, 0);
    audioCallback_(out.data(), frames);
    audioFramesPulled_ += static_cast<std::uint64_t>(frames);
    return out;
}

void SimHost::PullWithClock(std::uint64_t ms) {
    if (!audioOpen_ || !audioFollowsClock_ || !audioCallback_) return;
    std::lock_guard<std::recursive_mutex> lock(audioLock_);
    // The debt is in thousandths of a frame, so rates that do not divide by 1000 lose nothing. At
    // 22050 Hz one millisecond gives 22 frames and leaves 50; after twenty such steps the
    // remainders make up one more frame, 441 in all.
    audioDebt_ += ms * static_cast<std::uint64_t>(audioSpec_.rate);
    std::uint64_t frames = audioDebt_ / 1000;
    audioDebt_ %= 1000;
    while (frames > 0) {
        // Pieces of at most 4096 frames keep the scratch buffer small and the count within an int,
        // however long the sleep was.
        int chunk = static_cast<int>(std::min<std::uint64_t>(frames, 4096));
        audioScratch_.assign(static_cast<std::size_t>(chunk) * audioSpec_.channels, 0);
        audioCallback_(audioScratch_.data(), chunk);
        audioFramesPulled_ += static_cast<std::uint64_t>(chunk);
        frames -= static_cast<std::uint64_t>(chunk);
    }
}

// ---- boxes and records ----

void SimHost::RecordBox(const std::string& kind, const BoxDescription& d, bool ok, const std::string& text,
                        bool scripted, bool closed) {
    // Common to scripted and interactive boxes: keeps the structured box for tests and writes the
    // log line. The line ends with the outcome, where close comes before ok and cancel, and for a
    // confirmed input box with its text.
    SimBox b{kind, d.text, d.title, d.icon, d.buttons, d.defaultText, ok, closed, text, Elapsed(), scripted};
    if (keepRecords_) boxes_.push_back(b);
    std::string line = Quote(d.text) + " title=" + Quote(d.title);
    if (kind == "msgbox")
        line += " icon=" + d.icon + " buttons=" + d.buttons;
    else
        line += " default=" + Quote(d.defaultText);
    line += closed ? " -> close" : ok ? " -> ok" : " -> cancel";
    if (kind == "inputbox" && ok) line += " " + Quote(text);
    if (!scripted) line += " (interactive)";
    Line(kind, line);
}

std::optional<BoxAnswer> SimHost::ScriptedBoxAnswer(const std::string& kind, const std::string& description) {
    Deliver();  // answers due now are queued by now
    BoxDescription d = DecodeBox(description);
    std::deque<Answer>& queue = kind == "inputbox" ? inputAnswers_ : msgAnswers_;
    if (queue.empty()) {
        // Returning nothing leaves the box to be opened for a person to answer. Without
        // interactive boxes no one could answer it, so the run is stopped instead of hanging.
        if (interactiveBoxes_) return std::nullopt;
        std::string what = kind + " " + Quote(d.text) + " title=" + Quote(d.title);
        Line(kind, Quote(d.text) + " title=" + Quote(d.title) + " -> no answer queued");
        SimStop stop{SimStop::Reason::NoBoxAnswer, "no answer queued for " + what};
        lastStop_ = stop;
        throw stop;
    }
    Answer a = std::move(queue.front());
    queue.pop_front();
    if (a.close) {
        // The toolkit opens the box for real, and the close box is clicked while it is up.
        RecordBox(kind, d, false, {}, true, true);
        // Queued at the current time rather than sent now: the box is not open yet, and the event
        // has to reach the sink at a later delivery, while it is up.
        Post(HostEvent::Type::Close);
        return std::nullopt;
    }
    std::string text;
    // Text goes back only for a confirmed input box; a cancelled one and every message box return
    // an empty string.
    if (kind == "inputbox" && a.ok) text = a.useDefault ? d.defaultText : a.text;
    RecordBox(kind, d, a.ok, text, true);
    return BoxAnswer{a.ok, text};
}

void SimHost::Record(const std::string& kind, const std::string& detail) {
    // The separator marks a detail as an encoded box. A message box record without it falls
    // through and is logged as plain text.
    if ((kind == "msgbox" || kind == "inputbox") && detail.find(kBoxFieldSeparator) != std::string::npos) {
        // An interactive box, told afterwards with its answer.
        BoxDescription d = DecodeBox(detail);
        RecordBox(kind, d, d.answer == "ok", d.answerText, false);
        if (keepRecords_) records_.emplace_back(kind, detail);
        return;
    }
    if (keepRecords_) records_.emplace_back(kind, detail);
    Line(kind, detail);
}

}  // namespace plat
