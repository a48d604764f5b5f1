#include "platform/settings/Settings.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <memory>

#include "platform/host/Host.h"
#include "platform/runtime/Errors.h"

namespace plat {

namespace {
struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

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

std::string Group(const std::string& app, const std::string& section) {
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

std::string UnescapeValue(const char* raw) {
    std::string out;
    for (const char* p = raw; *p;) {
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

struct Loaded {
    KeyFile file;
    bool damaged = false;  // there is a file, but it cannot be read as settings
};

Loaded Load(const std::string& path) {
    Loaded l{KeyFile(g_key_file_new()), false};
    GError* error = nullptr;
    if (!g_key_file_load_from_file(l.file.get(), path.c_str(), G_KEY_FILE_NONE, &error)) {
        bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        g_error_free(error);
        // Whatever was half read is dropped: a damaged file counts as empty.
        l.file.reset(g_key_file_new());
        l.damaged = !missing;
    }
    return l;
}

void Write(const std::string& path, Loaded& l) {
    if (l.damaged) {
        // Keep the damaged file for whoever wants to look at it; the new one replaces it.
        std::string aside = path + ".damaged";
        g_rename(path.c_str(), aside.c_str());
    }
    char* dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0700);
    g_free(dir);
    gsize length = 0;
    char* data = g_key_file_to_data(l.file.get(), &length, nullptr);
    GError* error = nullptr;
    bool ok = g_file_set_contents_full(
        path.c_str(), data, static_cast<gssize>(length),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
        0600, &error);
    g_free(data);
    if (!ok) {
        std::string what = std::string("cannot save the settings: ") + error->message;
        g_error_free(error);
        Raise(err::Internal, what);
    }
    l.damaged = false;
}
}  // namespace

std::string SettingsStore::Get(const std::string& app, const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    Loaded l = Load(path_);
    char* raw =
        g_key_file_get_value(l.file.get(), Group(app, section).c_str(), EncodeName(key).c_str(), nullptr);
    if (raw == nullptr) return defaultValue;
    std::string value = UnescapeValue(raw);
    g_free(raw);
    return value;
}

void SettingsStore::Save(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& value) {
    Loaded l = Load(path_);
    g_key_file_set_value(l.file.get(), Group(app, section).c_str(), EncodeName(key).c_str(),
                         EscapeValue(value).c_str());
    Write(path_, l);
}

void SettingsStore::DeleteSection(const std::string& app, const std::string& section) {
    Loaded l = Load(path_);
    if (g_key_file_remove_group(l.file.get(), Group(app, section).c_str(), nullptr)) Write(path_, l);
}

void SettingsStore::DeleteKey(const std::string& app, const std::string& section, const std::string& key) {
    Loaded l = Load(path_);
    if (g_key_file_remove_key(l.file.get(), Group(app, section).c_str(), EncodeName(key).c_str(), nullptr))
        Write(path_, l);
}

void SettingsStore::DeleteAll(const std::string& app) {
    Loaded l = Load(path_);
    std::string prefix = EncodeName(app) + "/";
    gchar** groups = g_key_file_get_groups(l.file.get(), nullptr);
    bool removed = false;
    for (gchar** g = groups; *g; ++g)
        if (g_str_has_prefix(*g, prefix.c_str()))
            removed = g_key_file_remove_group(l.file.get(), *g, nullptr) || removed;
    g_strfreev(groups);
    if (removed) Write(path_, l);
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
