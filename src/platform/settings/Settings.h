// The per-user settings store: text values by application, section and key.
//
// Everything lives in one key file, settings.ini, in the host's settings folder. Each application's
// section is a group named "application/section", so one file holds several applications and
// DeleteAllSettings removes one application's groups only. Names compare without regard to ASCII
// case, as the store of the original platform did.
//
// Values keep whatever they hold (line ends, '=', '[', quotes, blanks at either end, Japanese).
//
// Reading takes what can be read: a UTF-8 byte-order mark is skipped, a line that is neither a group,
// a key=value pair nor a comment is left out (and so is every key under a group line that cannot be
// read), and every other line keeps its value. When anything was left out, the file as it was is
// kept as settings.ini.damaged just before the next write replaces it.
//
// The file is read once and again only when it has changed on disk; every store of one path shares
// what was read.
//
// Every write replaces the file at once (a new file, settings.ini.tmp-<pid>-XXXXXX, renamed over the
// old one), so a crash or a full disk leaves the old settings or the new ones. A writer that was
// killed leaves its new file behind; the next write removes those of processes that are gone. A
// write that cannot be made is error 5, named with the path and the system's reason on stderr as
// well; deleting what is not there does nothing.
#pragma once

#include <string>
#include <utility>

namespace plat {

class SettingsStore {
  public:
    explicit SettingsStore(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    std::string Get(const std::string& app, const std::string& section, const std::string& key,
                    const std::string& defaultValue = {}) const;
    void Save(const std::string& app, const std::string& section, const std::string& key,
              const std::string& value);
    void DeleteSection(const std::string& app, const std::string& section);
    void DeleteKey(const std::string& app, const std::string& section, const std::string& key);
    void DeleteAll(const std::string& app);

  private:
    std::string path_;
};

// The program's store: <TheHost().SettingsDir()>/settings.ini. Writes and deletions are recorded
// with the host ("settings": "write section/key=value", "delete section", "delete section/key",
// "delete all").
SettingsStore TheSettings();
std::string GetSetting(const std::string& app, const std::string& section, const std::string& key,
                       const std::string& defaultValue = {});
void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                 const std::string& value);
void DeleteSetting(const std::string& app, const std::string& section);
void DeleteSetting(const std::string& app, const std::string& section, const std::string& key);
void DeleteAllSettings(const std::string& app);

}  // namespace plat
