/*
 * Exercises a settings store that keeps text values in an ini-style file, addressed by
 * application, section and key. Each SettingsTest case gets its own temporary folder, and its
 * checks go either through a SettingsStore or straight to the bytes on disk. Opening a second
 * store on the same path shows what really reached the file, while bytes written by hand show what
 * the reader accepts, what it skips and how it notices outside edits. Skipped lines lead to a
 * ".damaged" copy, made by the next write and not by the read. The final case goes through the
 * global functions instead and compares the simulated host's record of changes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/runtime/Errors.h"
#include "platform/settings/Settings.h"
#include "support/paths.h"
#include "support/sim_fixture.h"

using namespace plat;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// "k0", "k1", ...: appended rather than prefixed, which GCC 12 at -O3 takes for an overlapping copy.
std::string KeyName(int i) {
    std::string name = "k";
    return name.append(std::to_string(i));
}

class SettingsTest : public ::testing::Test {
  protected:
    // The random number and the process id together keep test runs that go on at the same time out
    // of each other's folders.
    void SetUp() override {
        std::random_device rd;
        dir_ =
            fs::temp_directory_path() / ("zq-settings-" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "sub" / "settings.ini").string();  // the folder is made on the first write
    }
    // Removes the whole folder, so kept copies and temporary files that a failed test left behind
    // go with it.
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps CR, NUL and a byte-order mark as they are, so results can be compared byte
    // for byte. A file that cannot be opened reads as an empty string, not as an error.
    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Overwrites an existing file in place. The stream is a temporary, so it is flushed and closed
    // at the end of the statement and a store that reads next sees all the bytes.
    static void WriteAll(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::string path_;
};
}  // namespace

TEST_F(SettingsTest, MissingValuesReadAsTheirDefaults) {
    SettingsStore store(path_);
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "30"), "30");
    // Without a default argument, a missing value reads as the empty string.
    EXPECT_EQ(store.Get("ZorvekQR", "setting", "clearQR"), "");
    EXPECT_FALSE(fs::exists(path_));  // reading writes nothing
    store.Save("ZorvekQR", "ranking", "Num1", "謎のギタリスト");
    // The section exists by now but the key does not; the next line asks for a section that is
    // missing as well.
    EXPECT_EQ(store.Get("ZorvekQR", "ranking", "Num2", "夢見る少女"), "夢見る少女");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "Num1", "???"), "???");
}

TEST_F(SettingsTest, EveryValueRoundTripsThroughTheFile) {
    // Many of these would break a line-based file if written raw: line breaks, a leading '=', text
    // that looks like a group line, blanks at the ends, and backslashes that could be taken for
    // escapes.
    const std::string values[] = {
        "",
        "True",
        "79200",
        "名前\n二行目",
        "a\r\nb\rc",
        "=x=y",
        "[ranking]",
        "line\n[ZorvekQR/ranking]\nnum1=forged",
        "\"quoted\" and 'single'",
        "  blanks at both ends  ",
        " ",
        "back\\slash \\n \\s \\x41 \\",
        "tab\there",
        "#not a comment",
        ";nor this",
        "\x01\x1F\x7F",
        "\xFF\xFE not UTF-8 \xE3\x81",
        "全角　空白",
        "Magnumと入力して下さい｡ ",
    };
    {
        // This store's scope ends before the second one opens, so the values read below can only
        // have come from the file.
        SettingsStore store(path_);
        int i = 0;
        for (const std::string& v : values)
            store.Save("ZorvekQR", "names", KeyName(i++), v);
    }
    SettingsStore again(path_);
    // Counts up in the same order as the saves, so k0 is the empty string. The default "?" tells a
    // value stored as empty from one that is missing.
    int i = 0;
    for (const std::string& v : values)
        EXPECT_EQ(again.Get("ZorvekQR", "names", KeyName(i++), "?"), v);
    // The forged line stayed inside its value.
    EXPECT_EQ(again.Get("ZorvekQR", "ranking", "num1", "none"), "none");
}

TEST_F(SettingsTest, NamesIgnoreCaseAndKeepSectionsAndApplicationsApart) {
    SettingsStore store(path_);
    store.Save("ZorvekQR", "Settings", "Wait", "10");
    store.Save("ZorvekQR", "setting", "clearQR", "True");
    store.Save("Other", "Settings", "Wait", "50");
    // This pair and the next give the same text, odd/name/a=b, when section and key are simply
    // joined with a slash. Both must survive as separate entries.
    store.Save("ZorvekQR", "odd/name", "a=b", "1");
    store.Save("ZorvekQR", "odd", "name/a=b", "2");
    EXPECT_EQ(store.Get("zorvekqr", "SETTINGS", "wait"), "10");
    // "setting" and "Settings" are two sections: case is ignored, but the final s counts.
    EXPECT_EQ(store.Get("ZorvekQR", "setting", "Wait", "none"), "none");
    EXPECT_EQ(store.Get("Other", "Settings", "Wait"), "50");
    EXPECT_EQ(store.Get("ZorvekQR", "odd/name", "a=b"), "1");
    EXPECT_EQ(store.Get("ZorvekQR", "odd", "name/a=b"), "2");
    store.Save("ZorvekQR", "settings", "WAIT", "20");  // replaces, does not add
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "20");
}

TEST_F(SettingsTest, DeletionsRemoveOnlyWhatTheyName) {
    SettingsStore store(path_);
    for (const char* key : {"1st", "2nd", "3rd", "1stN"}) {
        store.Save("ZorvekQR", "Absurd", key, "5");
        store.Save("ZorvekQR", "Survival", key, "7");
    }
    store.Save("ZorvekQR", "tmp", "tmp", "tmp");
    // Same section and key as above under another application, to show that deletions stay within
    // the application they name.
    store.Save("Other", "Absurd", "1st", "9");

    store.DeleteKey("ZorvekQR", "Survival", "2nd");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "2nd", "1"), "1");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "3rd"), "7");

    store.DeleteSection("ZorvekQR", "Absurd");
    EXPECT_EQ(store.Get("ZorvekQR", "Absurd", "1st", "1"), "1");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "1st"), "7");
    EXPECT_EQ(store.Get("Other", "Absurd", "1st"), "9");

    store.DeleteAll("ZorvekQR");
    for (const char* section : {"Absurd", "Survival", "tmp"})
        EXPECT_EQ(store.Get("ZorvekQR", section, "1st", "gone"), "gone") << section;
    // The loop above asks for "1st", which the tmp section never had, so its one real key is
    // checked here.
    EXPECT_EQ(store.Get("ZorvekQR", "tmp", "tmp", "gone"), "gone");
    EXPECT_EQ(store.Get("Other", "Absurd", "1st"), "9");
}

TEST_F(SettingsTest, DeletingWhatIsNotThereDoesNothing) {
    SettingsStore store(path_);
    // All three kinds of deletion run before any file exists, and none of them may create one.
    store.DeleteSection("ZorvekQR", "Absurd");
    store.DeleteKey("ZorvekQR", "Absurd", "1st");
    store.DeleteAll("ZorvekQR");
    EXPECT_FALSE(fs::exists(path_));
    store.Save("ZorvekQR", "Survival", "1st", "3");
    store.DeleteSection("ZorvekQR", "Absurd");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "1st"), "3");
}

TEST_F(SettingsTest, FilesWrittenBeforeReadAsTheyWereAlsoWithAByteOrderMarkOrCrlf) {
    // A file as the store wrote it before, every value kind of the game in it.
    const std::string before =
        ReadAll(zqtest::SourceDir() + "/tests/platform/fixtures/settings/written-before.ini");
    // Also catches a fixture that could not be opened, which ReadAll gives back as empty.
    ASSERT_FALSE(before.empty());
    std::string crlf;
    for (char c : before)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Names are section/key, split at the first slash; letter case need not match the file.
    const std::pair<const char*, std::string> values[] = {
        {"setting/clearQR", "True"},
        {"setting/command", "False"},
        {"Settings/Wait", "30"},
        {"ranking/Num1", "謎のギタリスト"},
        {"ranking/Num2", "  blanks  "},
        {"ranking/Num3", "二行\nの名前\\n=[x]"},
        {"ranking/Num3num", "79200"},
        {"Survival/1stN", "tab\there\r\x01"},
        {"Absurd/1stN", "\xFF\xFE not UTF-8 #;"},
    };
    for (const std::string& bytes : {before, "\xEF\xBB\xBF" + before, crlf}) {
        WriteAll(path_, bytes);
        SettingsStore store(path_);
        // Runs on the freshly read file and again after a write, so a value that is read correctly
        // but written back wrongly is caught too.
        auto check = [&](const char* when) {
            for (const auto& [name, value] : values) {
                const std::string n = name;
                const auto slash = n.find('/');
                EXPECT_EQ(store.Get("ZorvekQR", n.substr(0, slash), n.substr(slash + 1), "?"), value)
                    << name << " " << when;
            }
            // Checked apart from the table because its section holds a slash, which the split
            // above would cut in the wrong place.
            EXPECT_EQ(store.Get("Other App", "Odd/Section", "Key=With[Brackets]"), "other") << when;
        };
        check("as read");
        // Wait is 30 already, so this write changes no value and the file's content should come
        // out the same.
        store.Save("ZorvekQR", "Settings", "Wait", "30");  // written back whole
        check("after a write");
        EXPECT_FALSE(fs::exists(path_ + ".damaged")) << "nothing was lost, so nothing is kept aside";
    }
    // The last round started from the CRLF form, so equality here means that the write turned the
    // line ends back into plain LF.
    EXPECT_EQ(ReadAll(path_), before) << "written back as the store always wrote it";
}

TEST_F(SettingsTest, UnreadableLinesAreSkippedAndTheFileKeptAsideOnTheNextWrite) {
    // Entries in kept must read back both before and after a write; those in lost must give the
    // caller's default.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> kept;  // section/key and value
        std::vector<std::string> lost;                          // section/key
    };
    // Added after the damaged part in the first four cases, to show that reading picks up again at
    // the next good group line.
    const std::string ranking = "[zorvekqr/ranking]\nnum1=A\nnum1num=612\n";
    // Every case has at least one line that cannot be read, because the loop below expects a kept
    // copy each time. The s suffix on the NUL case matters: without it the string would end at the
    // NUL. In the last case the repeated key takes its later value, 25, and "stray" is the
    // unreadable line.
    const Case cases[] = {
        {"a line without '='",
         "[zorvekqr/setting]\nclearqr=True\nthis line has no equals sign\n" + ranking,
         {{"setting/clearQR", "True"}, {"ranking/Num1", "A"}},
         {}},
        {"a byte-order mark and a key before any group",
         "\xEF\xBB\xBFWait=10\n[zorvekqr/setting]\nclearqr=True\n" + ranking,
         {{"setting/clearQR", "True"}, {"ranking/Num1num", "612"}},
         {"Settings/Wait"}},
        {"a group line that cannot be read takes its keys with it",
         "[zorvekqr/setting]\nclearqr=True\n[zorvekqr/settings\nwait=10\n" + ranking,
         {{"setting/clearQR", "True"}, {"ranking/Num1", "A"}},
         {"Settings/Wait"}},
        {"a NUL byte, an empty key and stray bytes",
         "[zorvekqr/setting]\nclearqr=True\ncommand\0=True\n =x\n\xFF\xFE\n"s + ranking,
         {{"setting/clearQR", "True"}, {"ranking/Num1", "A"}},
         {"setting/command"}},
        {"hand edits: blanks, case, comments and a repeated key",
         "# mine\n  [ZorvekQR/Settings]  \n WAIT = 20\n# note\nwait=25\nstray\n",
         {{"Settings/Wait", "25"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path_, c.bytes);
        SettingsStore store(path_);
        // Takes the store as an argument so that the same checks can run on a newly opened one at
        // the end.
        auto check = [&](const SettingsStore& s) {
            for (const auto& [name, value] : c.kept) {
                const auto slash = name.find('/');
                EXPECT_EQ(s.Get("ZorvekQR", name.substr(0, slash), name.substr(slash + 1), "gone"), value)
                    << name;
            }
            for (const std::string& name : c.lost) {
                const auto slash = name.find('/');
                EXPECT_EQ(s.Get("ZorvekQR", name.substr(0, slash), name.substr(slash + 1), "gone"), "gone")
                    << name;
            }
        };
        check(store);
        EXPECT_FALSE(fs::exists(path_ + ".damaged")) << "reading changes nothing";
        store.Save("ZorvekQR", "Absurd", "1st", "4");
        check(store);
        EXPECT_EQ(store.Get("ZorvekQR", "Absurd", "1st"), "4");
        EXPECT_EQ(ReadAll(path_ + ".damaged"), c.bytes);
        // The file written in its place is sound: the next write leaves the kept copy alone.
        store.Save("ZorvekQR", "Absurd", "1st", "5");
        EXPECT_EQ(ReadAll(path_ + ".damaged"), c.bytes);
        // A new store has nothing in memory, so this proves that the kept values reached the
        // replacement file.
        check(SettingsStore(path_));
        // Both files must go, or the next case would find this one's kept copy when it checks that
        // reading made none.
        fs::remove(path_);
        fs::remove(path_ + ".damaged");
    }
}

TEST_F(SettingsTest, AFileWithNothingReadableReadsAsEmpty) {
    // In turn: no usable line at all, a key with no group above it, and a key under a group line
    // that is never closed.
    const std::string garbage[] = {
        "\xFF\xFE\0garbage\n"s,
        "no group line\nWait=30\n",
        "[unclosed group\nwait=30\n",
    };
    for (const std::string& bytes : garbage) {
        WriteAll(path_, bytes);
        SettingsStore store(path_);
        EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "30"), "30");
        store.Save("ZorvekQR", "Settings", "Wait", "40");
        // The default differs from the saved value, so 40 can only come from the store.
        EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "30"), "40");
        EXPECT_EQ(ReadAll(path_ + ".damaged"), bytes);
        fs::remove(path_);
        fs::remove(path_ + ".damaged");
    }
}

TEST_F(SettingsTest, AChangeOnDiskIsSeenByTheNextRead) {
    SettingsStore store(path_);
    store.Save("ZorvekQR", "Settings", "Wait", "10");
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "10");
    // Another program's edits, each right after our last read: in place with the same length, a new
    // file renamed over it, a longer one, and none at all.
    const std::string group = "[zorvekqr/settings]\nwait=";
    WriteAll(path_, group + "20\n");
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "20");
    // Same file and same length as the edit before, so comparing sizes alone would miss it.
    WriteAll(path_, group + "30\n");
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "30");
    // The rename puts a different file of the same length under the old name.
    WriteAll(path_ + ".new", group + "40\n");
    fs::rename(path_ + ".new", path_);
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "40");
    WriteAll(path_, group + "50\n[zorvekqr/setting]\nclearqr=True\n");
    EXPECT_EQ(SettingsStore(path_).Get("ZorvekQR", "setting", "clearQR"), "True");
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait"), "50");
    // With the file gone the last value read must not linger; the default comes back.
    fs::remove(path_);
    EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "none"), "none");
    // A write starts from what is on disk now, not from what was read before.
    WriteAll(path_, group + "20\n");
    // No read comes between the outside edit and this save. Had the store written out what it last
    // held, Wait=20 would be lost.
    store.Save("ZorvekQR", "setting", "command", "True");
    EXPECT_EQ(SettingsStore(path_).Get("ZorvekQR", "Settings", "Wait"), "20");
}

TEST_F(SettingsTest, AWriteRemovesTheNewFilesThatKilledWritersLeft) {
    // A process that has ended, for a writer that was killed.
    const pid_t child = ::fork();
    // _exit ends the child without running exit handlers or flushing copied output buffers, so it
    // cannot repeat the parent's test output.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now, so its id no longer belongs to any process; an ended
    // child not yet waited for would still hold it.
    const std::string dead = std::to_string(child), self = std::to_string(::getpid());
    const fs::path dir = fs::path(path_).parent_path();
    // The pattern is the file's name, ".tmp-", a process id, a dash and six letters or digits. A
    // leftover with our own id goes as well, although this process is running.
    const std::vector<std::string> stale = {"settings.ini.tmp-" + dead + "-aB3xYz",
                                            "settings.ini.tmp-" + self + "-Q1w2E3"};
    // Each differs in one respect: process 1 is alive, the endings have five characters or contain
    // a dot, the id is empty, or the name belongs to something else. All must survive the write.
    const std::vector<std::string> others = {
        "settings.ini.tmp-1-aB3xYz",             // a writer that still runs
        "settings.ini.tmp-" + dead + "-aB3xY",   // not the pattern
        "settings.ini.tmp-" + dead + "-aB3x.z",  //
        "settings.ini.tmp--aB3xYz",              //
        "settings.ini.backup",                   // the player's own
        "settings.ini.aB3xYz",                   //
        "other.ini.tmp-" + dead + "-aB3xYz",     // another file's
    };
    for (const auto* names : {&stale, &others})
        for (const std::string& n : *names)
            WriteAll(dir / n, std::string(1000, 'x'));
    SettingsStore store(path_);
    store.Save("ZorvekQR", "Settings", "Wait", "30");
    for (const std::string& n : stale)
        EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const std::string& n : others)
        EXPECT_TRUE(fs::exists(dir / n)) << n;
    // Counts names with our own id, which covers both the planted leftover and the file this save
    // made for itself.
    int ours = 0;
    for (const auto& e : fs::directory_iterator(dir))
        ours += e.path().filename().string().starts_with("settings.ini.tmp-" + self);
    EXPECT_EQ(ours, 0) << "our own write leaves no new file behind";
}

TEST_F(SettingsTest, WritesReplaceTheFileWholeAndAFailureSaysWhy) {
    SettingsStore store(path_);
    store.Save("ZorvekQR", "Settings", "Wait", "30");
    store.Save("ZorvekQR", "ranking", "Num1", "x");
    // Only the settings file is left in the folder: no temporary file stays behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A folder that cannot be made (a file stands in its way), and a file whose new copy cannot be
    // made: each write fails loudly, saying where and why.
    WriteAll(dir_ / "blocker", "x");
    // The second name is 304 characters long, over the usual limit of 255 bytes. Its folder
    // exists, so there it is the new file that cannot be made.
    const std::pair<std::string, std::string> failures[] = {
        {(dir_ / "blocker" / "settings.ini").string(), "Not a directory"},
        {(dir_ / (std::string(300, 'n') + ".ini")).string(), "File name too long"},
    };
    for (const auto& [path, why] : failures) {
        SettingsStore failing(path);
        ::testing::internal::CaptureStderr();
        try {
            failing.Save("ZorvekQR", "Settings", "Wait", "10");
            // Reached only if Save returns normally. It marks the test failed but lets it run on,
            // so the captured output is still collected below.
            ADD_FAILURE() << "the write should have failed: " << path;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), err::Internal);
            EXPECT_NE(std::string(e.what()).find(path + ": " + why), std::string::npos) << e.what();
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path + ": " + why), std::string::npos) << said;
        // The value 10 that could not be written must not stay in memory either, so the default is
        // returned.
        EXPECT_EQ(failing.Get("ZorvekQR", "Settings", "Wait", "30"), "30");
    }
}

// The program's own store lives in the host's settings folder, and the host hears of every change.
class ProgramSettingsTest : public zqtest::SimTest {};

TEST_F(ProgramSettingsTest, UsesTheHostsFolderAndRecordsEveryChange) {
    EXPECT_EQ(GetSetting("ZorvekQR", "Settings", "Wait", "30"), "30");
    SaveSetting("ZorvekQR", "Settings", "Wait", "10");
    SaveSetting("ZorvekQR", "ranking", "Num1", "二行\nの名前");
    EXPECT_EQ(GetSetting("ZorvekQR", "Settings", "Wait", "30"), "10");
    EXPECT_EQ(GetSetting("ZorvekQR", "ranking", "Num1"), "二行\nの名前");
    EXPECT_TRUE(fs::exists(fs::path(sim().SettingsDir()) / "settings.ini"));
    DeleteSetting("ZorvekQR", "ranking", "Num1");
    // Without a key the whole section is deleted. Nothing was ever saved in Absurd, yet the list
    // below expects an entry: the request is recorded even when it removes nothing.
    DeleteSetting("ZorvekQR", "Absurd");
    SaveSetting("ZorvekQR", "tmp", "tmp", "tmp");
    DeleteAllSettings("ZorvekQR");
    EXPECT_EQ(GetSetting("ZorvekQR", "Settings", "Wait", "30"), "30");
    // Reads leave no entry. Names appear as the caller wrote them, and a line break in a value is
    // shown as a backslash and n, which keeps each record on one line.
    EXPECT_EQ(sim().Records("settings"),
              (std::vector<std::string>{"write Settings/Wait=10", "write ranking/Num1=二行\\nの名前",
                                        "delete ranking/Num1", "delete Absurd", "write tmp/tmp=tmp",
                                        "delete all"}));
}
