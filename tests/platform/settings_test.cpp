#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

#include "platform/runtime/Errors.h"
#include "platform/settings/Settings.h"
#include "support/sim_fixture.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// "k0", "k1", ...: appended rather than prefixed, which GCC 12 at -O3 takes for an overlapping copy.
std::string KeyName(int i) {
    std::string name = "k";
    return name.append(std::to_string(i));
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ =
            fs::temp_directory_path() / ("zq-settings-" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "sub" / "settings.ini").string();  // the folder is made on the first write
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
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
    EXPECT_EQ(store.Get("ZorvekQR", "setting", "clearQR"), "");
    EXPECT_FALSE(fs::exists(path_));  // reading writes nothing
    store.Save("ZorvekQR", "ranking", "Num1", "謎のギタリスト");
    EXPECT_EQ(store.Get("ZorvekQR", "ranking", "Num2", "夢見る少女"), "夢見る少女");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "Num1", "???"), "???");
}

TEST_F(SettingsTest, EveryValueRoundTripsThroughTheFile) {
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
        SettingsStore store(path_);
        int i = 0;
        for (const std::string& v : values)
            store.Save("ZorvekQR", "names", KeyName(i++), v);
    }
    SettingsStore again(path_);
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
    store.Save("ZorvekQR", "odd/name", "a=b", "1");
    store.Save("ZorvekQR", "odd", "name/a=b", "2");
    EXPECT_EQ(store.Get("zorvekqr", "SETTINGS", "wait"), "10");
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
    EXPECT_EQ(store.Get("ZorvekQR", "tmp", "tmp", "gone"), "gone");
    EXPECT_EQ(store.Get("Other", "Absurd", "1st"), "9");
}

TEST_F(SettingsTest, DeletingWhatIsNotThereDoesNothing) {
    SettingsStore store(path_);
    store.DeleteSection("ZorvekQR", "Absurd");
    store.DeleteKey("ZorvekQR", "Absurd", "1st");
    store.DeleteAll("ZorvekQR");
    EXPECT_FALSE(fs::exists(path_));
    store.Save("ZorvekQR", "Survival", "1st", "3");
    store.DeleteSection("ZorvekQR", "Absurd");
    EXPECT_EQ(store.Get("ZorvekQR", "Survival", "1st"), "3");
}

TEST_F(SettingsTest, ADamagedFileReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
    const std::string garbage[] = {
        std::string("\xFF\xFE\x00garbage\n", 11),
        "no group line\nWait=30\n",
        "[ZorvekQR/Settings]\nthis line has no equals sign\n",
        "[unclosed group\n",
    };
    for (const std::string& bytes : garbage) {
        WriteAll(path_, bytes);
        SettingsStore store(path_);
        EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "30"), "30");
        store.Save("ZorvekQR", "Settings", "Wait", "40");
        EXPECT_EQ(store.Get("ZorvekQR", "Settings", "Wait", "30"), "40");
        EXPECT_EQ(ReadAll(path_ + ".damaged"), bytes);
        // The file written in its place is sound: a second write leaves the damaged copy alone.
        store.Save("ZorvekQR", "Settings", "Wait", "50");
        EXPECT_EQ(ReadAll(path_ + ".damaged"), bytes);
        fs::remove(path_);
        fs::remove(path_ + ".damaged");
    }
}

TEST_F(SettingsTest, WritesReplaceTheFileWholeAndReportFailure) {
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

    // A store whose folder cannot be made (a file stands in its way) fails loudly, not silently.
    WriteAll(dir_ / "blocker", "x");
    SettingsStore blocked((dir_ / "blocker" / "settings.ini").string());
    try {
        blocked.Save("ZorvekQR", "Settings", "Wait", "30");
        ADD_FAILURE() << "the write should have failed";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), err::Internal);
    }
    EXPECT_EQ(blocked.Get("ZorvekQR", "Settings", "Wait", "30"), "30");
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
    DeleteSetting("ZorvekQR", "Absurd");
    SaveSetting("ZorvekQR", "tmp", "tmp", "tmp");
    DeleteAllSettings("ZorvekQR");
    EXPECT_EQ(GetSetting("ZorvekQR", "Settings", "Wait", "30"), "30");
    EXPECT_EQ(sim().Records("settings"),
              (std::vector<std::string>{"write Settings/Wait=10", "write ranking/Num1=二行\\nの名前",
                                        "delete ranking/Num1", "delete Absurd", "write tmp/tmp=tmp",
                                        "delete all"}));
}
