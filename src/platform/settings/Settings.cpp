#include "platform/settings/Settings.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"

namespace plat {

namespace {
// Group and key names in the file: ASCII letters folded to lower case (names compare without
// case), and every byte outside [a-z0-9_.-] written as %XX, so any name is a valid key-file name
// and "application/section" cannot be faked by a section name holding a '/'.
std::string EncodeName(const std::string& name) {
    if (name.empty()) return "%";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string GroupName(const std::string& app, const std::string& section) {
    return EncodeName(app) + "/" + EncodeName(section);
}

// Values are stored escaped so that every text comes back exactly: backslash, line ends and tabs
// as \\ \n \r \t, control bytes and bytes that are not UTF-8 as \xHH, and a blank at either end as
// \s (the key-file reader would drop it).
std::string EscapeValue(const std::string& v) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    const char* end = v.data() + v.size();
    for (std::size_t i = 0; i < v.size();) {
        auto c = static_cast<unsigned char>(v[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == ' ' && (i == 0 || i + 1 == v.size())) {
            out += "\\s";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c >= 0x80) {
            const char* p = v.data() + i;
            const char* stop = nullptr;
            // One whole UTF-8 character, or the stray byte escaped.
            gunichar u = g_utf8_get_char_validated(p, end - p);
            if (u != static_cast<gunichar>(-1) && u != static_cast<gunichar>(-2)) {
                stop = g_utf8_next_char(p);
                out.append(p, stop);
                i = static_cast<std::size_t>(stop - v.data());
                continue;
            }
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string UnescapeValue(std::string_view value) {
    const std::string stored(value);  // ends in a NUL, which the walk below stops at
    std::string out;
    for (const char* p = stored.c_str(); *p;) {
        if (*p != '\\' || p[1] == '\0') {
            out += *p++;
            continue;
        }
        char e = p[1];
        p += 2;
        switch (e) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            case 'x': {
                int hi = p[0] ? HexDigit(p[0]) : -1, lo = hi >= 0 && p[1] ? HexDigit(p[1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    out += static_cast<char>(hi * 16 + lo);
                    p += 2;
                } else {
                    out += "\\x";  // written by hand: keep it as it stands
                }
                break;
            }
            default:  // an escape we never write: keep it as it stands
                out += '\\';
                out += e;
        }
    }
    return out;
}

// ---- the file's contents ----

// One line under a group: a key with its value as the file holds it (escaped), or a comment kept
// as it stands. Both point into the text the contents keep.
struct Entry {
    std::string_view key;  // empty for a comment
    std::string_view raw;
};

struct Group {
    std::string_view name;
    std::vector<Entry> entries;  // a key given twice counts as its last line

    Entry* Find(std::string_view key) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->key == key) return &*it;
        return nullptr;
    }
    bool Remove(std::string_view key) {
        return std::erase_if(entries, [&](const Entry& e) { return e.key == key; }) > 0;
    }
};

struct Contents {
    // The text that names and values point into: the file as read (never moved), and what was
    // set since.
    std::unique_ptr<const std::string> file;
    std::deque<std::string> added;
    std::vector<std::string_view> head;  // comments before the first group
    std::vector<Group> groups;           // in the file's order
    std::unordered_map<std::string_view, std::size_t> index;

    std::string_view Keep(std::string text) { return added.emplace_back(std::move(text)); }

    Group* Find(std::string_view name) {
        auto it = index.find(name);
        return it == index.end() ? nullptr : &groups[it->second];
    }
    // The index of the group of that name (kept text); a name seen again adds to the group it
    // named first.
    std::size_t Add(std::string_view name) {
        auto it = index.find(name);
        if (it != index.end()) return it->second;
        index.emplace(name, groups.size());
        groups.push_back(Group{name, {}});
        return groups.size() - 1;
    }
    void Set(const std::string& group, const std::string& key, std::string raw) {
        Group* g = Find(group);
        if (!g) g = &groups[Add(Keep(group))];
        if (Entry* e = g->Find(key)) {
            e->raw = Keep(std::move(raw));
            return;
        }
        g->entries.push_back(Entry{Keep(key), Keep(std::move(raw))});
    }
    void Remove(std::size_t at) {
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(at));
        index.clear();
        for (std::size_t i = 0; i < groups.size(); ++i)
            index[groups[i].name] = i;
    }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A name as the file holds it, in the form EncodeName gives: a hand-edited "Wait" is "wait", but the
// hex digits of a %XX stay as they are.
std::string_view Folded(std::string_view name, Contents& c) {
    bool upper = false;
    for (std::size_t i = 0; i < name.size() && !upper; ++i) {
        if (name[i] == '%')
            i += 2;
        else
            upper = name[i] >= 'A' && name[i] <= 'Z';
    }
    if (!upper) return name;
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '%')
            i += 2;
        else if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] + 32);
    }
    return c.Keep(std::move(out));
}

// "[name]" with nothing but blanks after it; the name not empty, without brackets or control bytes.
bool GroupLine(std::string_view line, std::string_view& name) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    name = line.substr(1, close - 1);
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '[' || u < 0x20 || u == 0x7F) return false;
    }
    for (char c : line.substr(close + 1))
        if (c != ' ' && c != '\t') return false;
    return true;
}

struct Parsed {
    Contents contents;
    std::size_t skipped = 0;  // lines that could not be read
};

// The key-file layout our writer makes (and editors keep): "[group]" lines, "key=value" lines with
// blanks around the '=' ignored, '#' comments, blank lines; LF or CRLF. A line that is none of these
// is skipped, and so is every key under a group line that cannot be read, since we cannot tell
// where they belong.
Parsed Parse(std::unique_ptr<const std::string> file) {
    Parsed p;
    Contents& c = p.contents;
    std::string_view data = *file;
    c.file = std::move(file);
    if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t current = kNone;
    bool lost = false;  // under a group line that could not be read
    while (!data.empty()) {
        const std::size_t eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty()) continue;
        if (line.find('\0') != std::string_view::npos) {
            ++p.skipped;
            continue;
        }
        if (line.front() == '#') {
            if (current != kNone)
                c.groups[current].entries.push_back(Entry{{}, line});
            else if (!lost)
                c.head.push_back(line);
            continue;
        }
        if (line.front() == '[') {
            std::string_view name;
            lost = !GroupLine(line, name);
            if (lost) {
                ++p.skipped;
                current = kNone;
            } else {
                current = c.Add(Folded(name, c));
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && IsBlank(key.back()))
            key.remove_suffix(1);
        if (eq == std::string_view::npos || key.empty() || current == kNone) {
            ++p.skipped;
            continue;
        }
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && IsBlank(value.front()))
            value.remove_prefix(1);
        c.groups[current].entries.push_back(Entry{Folded(key, c), value});
    }
    return p;
}

std::string Serialize(const Contents& c) {
    std::string out;
    for (std::string_view line : c.head)
        out.append(line).append("\n");
    for (const Group& g : c.groups) {
        if (!out.empty()) out += '\n';  // groups apart by a blank line
        out.append("[").append(g.name).append("]\n");
        for (const Entry& e : g.entries) {
            if (!e.key.empty()) out.append(e.key).append("=");
            out.append(e.raw).append("\n");
        }
    }
    return out;
}

// ---- the file on disk ----

// What tells a file apart from the one read before without reading it.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

std::int64_t Ns(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Stamp StampOf(const struct stat& st) {
    return Stamp{true, st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim)};
}

Stamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Stamp{};
    return StampOf(st);
}

// A file changed within the file system's clock tick after we read it can keep its stamp (same
// size, same time), so a file read that soon after its last change is read again next time.
bool RecentlyChanged(const Stamp& s) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    constexpr std::int64_t kTick = 100'000'000;  // well above any file system's clock step
    return Ns(now) - s.mtimeNs < kTick;
}

// The store's view of one settings file.
struct Cached {
    Stamp stamp;
    bool sure = false;  // the stamp alone tells whether the file changed
    Contents contents;
    // Set when the file holds what a write would lose: lines that could not be read (the contents
    // keep the file as it was), or a file that cannot be read at all (moved aside as it is).
    bool keepAside = false;
    bool unreadable = false;
};

std::mutex g_lock;
std::unordered_map<std::string, Cached> g_files;

Cached ReadFile(const std::string& path) {
    Cached c;
    c.sure = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        c.stamp = StampOf(path);
        // No settings yet, or a file there that we cannot read, which a write must not lose.
        c.keepAside = c.unreadable = c.stamp.exists;
        return c;
    }
    auto file = std::make_unique<std::string>();
    std::string& data = *file;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        c.stamp = StampOf(st);
        data.resize(static_cast<std::size_t>(st.st_size));
        std::size_t have = 0;
        for (;;) {
            if (have == data.size()) data.resize(have + 4096);  // it grew while we read
            const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            have += static_cast<std::size_t>(n);
        }
        data.resize(have);
    }
    ::close(fd);
    if (!ok) {
        c.stamp = StampOf(path);
        c.keepAside = c.unreadable = true;
        return c;
    }
    Parsed p = Parse(std::move(file));
    c.contents = std::move(p.contents);
    c.keepAside = p.skipped > 0;
    c.sure = !RecentlyChanged(c.stamp);
    return c;
}

// The file as it is now: what was read before, unless it has changed since.
Cached& Current(const std::string& path) {
    const Stamp now = StampOf(path);
    auto it = g_files.find(path);
    if (it != g_files.end() && it->second.sure && it->second.stamp == now) return it->second;
    Cached fresh = ReadFile(path);
    if (it == g_files.end()) {
        // The program has one settings file; a few more (tests, tools) are kept, not any number.
        constexpr std::size_t kFilesKept = 8;
        if (g_files.size() >= kFilesKept) g_files.clear();
        return g_files.emplace(path, std::move(fresh)).first->second;
    }
    it->second = std::move(fresh);
    return it->second;
}

[[noreturn]] void WriteFailed(const std::string& path, int error) {
    const std::string what = "cannot save the settings to " + path + ": " + std::strerror(error);
    std::fprintf(stderr, "zorvekqr: %s\n", what.c_str());
    std::fflush(stderr);
    Raise(err::Internal, what);
}

// The name of a write's new file: "<file>.tmp-<pid>-" and six letters or digits (mkstemp's).
constexpr const char* kTempInfix = ".tmp-";

// Removes the new files that writers of this file left when they were killed: those of processes
// that are gone, and our own (one process writes one file at a time, so none of ours is under way).
void RemoveStaleTemps(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string prefix = p.filename().string() + kTempInfix;
    std::error_code ec;
    std::filesystem::directory_iterator dir(p.parent_path().empty() ? "." : p.parent_path(), ec);
    if (ec) return;
    const pid_t self = ::getpid();
    for (auto e = dir; e != std::filesystem::directory_iterator(); e.increment(ec)) {
        if (ec) return;
        const std::string name = e->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6) continue;
        pid_t pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9' && pid < 100000000;
            pid = pid * 10 + (c - '0');
        }
        bool letters = true;
        for (char c : rest.substr(dash + 1))
            letters = letters && std::isalnum(static_cast<unsigned char>(c));
        if (!digits || !letters || pid <= 0) continue;
        const bool gone = pid == self || (::kill(pid, 0) != 0 && errno == ESRCH);
        if (gone) ::unlink(e->path().c_str());
    }
}

// Writes `bytes` as the file `path`: all into a new file beside it, flushed to the disk, then
// renamed over the old one.
void ReplaceFile(const std::string& path, const std::string& bytes) {
    std::string temp = path + kTempInfix + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) WriteFailed(path, errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        WriteFailed(path, error);
    }
}

void Write(const std::string& path, Cached& c) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) WriteFailed(path, ec.value());
    }
    RemoveStaleTemps(path);
    if (c.keepAside) {
        // Keep what this write would lose for whoever wants to look at it.
        const std::string aside = path + ".damaged";
        if (c.unreadable) {
            if (::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) WriteFailed(aside, errno);
        } else {
            ReplaceFile(aside, *c.contents.file);
        }
    }
    ReplaceFile(path, Serialize(c.contents));
    c.keepAside = c.unreadable = false;
    c.stamp = StampOf(path);
    c.sure = true;  // what it holds is what we just wrote
}
// Applies a change to the file's contents and writes them when `change` says it changed anything.
template <class Change>
void Update(const std::string& path, Change change) {
    std::lock_guard<std::mutex> hold(g_lock);
    Cached& c = Current(path);
    if (!change(c.contents)) return;
    try {
        Write(path, c);
    } catch (...) {
        // What is in memory is not what the file holds: read it again next time.
        g_files.erase(path);
        throw;
    }
}
}  // namespace

std::string SettingsStore::Get(const std::string& app, const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    std::lock_guard<std::mutex> hold(g_lock);
    Group* g = Current(path_).contents.Find(GroupName(app, section));
    const Entry* e = g ? g->Find(EncodeName(key)) : nullptr;
    return e ? UnescapeValue(e->raw) : defaultValue;
}

void SettingsStore::Save(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& value) {
    Update(path_, [&](Contents& c) {
        c.Set(GroupName(app, section), EncodeName(key), EscapeValue(value));
        return true;
    });
}

void SettingsStore::DeleteSection(const std::string& app, const std::string& section) {
    Update(path_, [&](Contents& c) {
        auto it = c.index.find(GroupName(app, section));
        if (it == c.index.end()) return false;
        c.Remove(it->second);
        return true;
    });
}

void SettingsStore::DeleteKey(const std::string& app, const std::string& section, const std::string& key) {
    Update(path_, [&](Contents& c) {
        Group* g = c.Find(GroupName(app, section));
        return g && g->Remove(EncodeName(key));
    });
}

void SettingsStore::DeleteAll(const std::string& app) {
    Update(path_, [&](Contents& c) {
        const std::string prefix = EncodeName(app) + "/";
        bool removed = false;
        for (std::size_t i = c.groups.size(); i-- > 0;)
            if (c.groups[i].name.starts_with(prefix)) {
                c.Remove(i);
                removed = true;
            }
        return removed;
    });
}

// ---- the program's store ----

namespace {
// One line for the host's record.
std::string OneLine(const std::string& s) {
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
}  // namespace

SettingsStore TheSettings() {
    return SettingsStore(TheHost().SettingsDir() + "/settings.ini");
}

std::string GetSetting(const std::string& app, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    return TheSettings().Get(app, section, key, defaultValue);
}

void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                 const std::string& value) {
    TheSettings().Save(app, section, key, value);
    TheHost().Record("settings", "write " + OneLine(section + "/" + key + "=" + value));
}

void DeleteSetting(const std::string& app, const std::string& section) {
    TheSettings().DeleteSection(app, section);
    TheHost().Record("settings", "delete " + OneLine(section));
}

void DeleteSetting(const std::string& app, const std::string& section, const std::string& key) {
    TheSettings().DeleteKey(app, section, key);
    TheHost().Record("settings", "delete " + OneLine(section + "/" + key));
}

void DeleteAllSettings(const std::string& app) {
    TheSettings().DeleteAll(app);
    TheHost().Record("settings", "delete all");
}

}  // namespace plat
