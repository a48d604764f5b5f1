// The whole story played the way a player who reads would play it (story_driver.h), from the title
// to the ending and back to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "content/story_driver.h"
#include "support/paths.h"

namespace {

using namespace zqtest::story;

// PlayStory leaves its evidence in two places: the driver keeps rooms, flags and times, the host
// keeps messages, settings writes and the log. Every check is an EXPECT, so one failure doesn't
// hide the later ones and the printouts at the end still run.
TEST(StoryRun, ThePlayerWhoReadsFinishesTheStoryAndComesBackToTheTitle) {
    StoryHost host;
    host.SetProgramDir(zqtest::BinaryDir());
    // Ten minutes, 600,000 ms, on the host's virtual clock rather than real time.
    host.SetTimeLimit(10u * 60u * 1000u);
    Driver driver(host);
    std::optional<plat::SimStop> stop;
    PlayStory(host, driver, stop);
    // A stop is recorded here as a value, so it fails as an ordinary check with its message and
    // the other checks still follow.
    const bool stopped = stop.has_value();
    const std::string stopWhy = stop ? stop->message : "";

    EXPECT_EQ(driver.failure, "");
    EXPECT_FALSE(stopped) << stopWhy;
    // Only membership is tested: the order of this list doesn't matter, and neither do repeat
    // visits or extra rooms. Room 5 is not required.
    const std::vector<int> must = {1, 2, 3, 4, 0, 8, 6, 7, 10, 13, 11, 9, 12};
    for (int room : must)
        EXPECT_NE(std::find(driver.roomsEntered.begin(), driver.roomsEntered.end(), room),
                  driver.roomsEntered.end())
            << "room " << room << " never reached";
    // Matches a whole message exactly, at any point in the run, so a changed character fails but a
    // changed order does not.
    auto said = [&](const std::string& text) {
        return std::find(host.messages.begin(), host.messages.end(), text) != host.messages.end();
    };
    EXPECT_TRUE(said("古いカードキーを手に入れた"));
    EXPECT_TRUE(said("カードキーを更新できる"));
    EXPECT_TRUE(said("EXXT: Dprzsmysm"));
    EXPECT_TRUE(said("ID認識、ロックを外します"));
    EXPECT_TRUE(said("胚サンプルを手に入れた"));
    EXPECT_TRUE(driver.finalRoomReached);
    EXPECT_TRUE(driver.doubleBeaten);
    // The ending with the sample in hand.
    EXPECT_TRUE(said("これは一体・・・"));
    EXPECT_TRUE(said("任務完了だ"));
    const auto settings = host.Records("settings");
    EXPECT_NE(std::find(settings.begin(), settings.end(), "write setting/clearQR=True"), settings.end());
    EXPECT_NE(std::find(settings.begin(), settings.end(), "write ranking/Num1=HD"), settings.end());
    EXPECT_TRUE(driver.backAtTitle);
    // HasFailure also counts the non-fatal failures above, so a passing run prints just the
    // summary below.
    if (::testing::Test::HasFailure()) {
        // What the player read and typed, to see where the run went wrong.
        for (const std::string& l : host.Log())
            if (l.find(" message ") != std::string::npos || l.find(" inputbox ") != std::string::npos ||
                l.find(" input ") != std::string::npos || l.find(" settings ") != std::string::npos)
                std::printf("%s\n", l.c_str());
    }
    std::printf("story run: %llu ms virtual, ending at %llu ms, title again at %llu ms, rooms:",
                static_cast<unsigned long long>(host.Elapsed()),
                static_cast<unsigned long long>(driver.endingAt),
                static_cast<unsigned long long>(driver.titleAgainAt));
    for (int r : driver.roomsEntered)
        std::printf(" %d", r);
    std::printf("\n");
}

}  // namespace
