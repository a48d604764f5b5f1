// The mini-games' level rankings: where a level goes, how the store is read, and the results
// table with its deletion of the saved results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/minigame_fixture.h"
#include "platform/runtime/Errors.h"
#include "platform/settings/Settings.h"
#include "support/text_shot.h"

namespace {

// Checks the three-place level rankings in memory, in the settings store and on the results table.
// A ranking is saved under its game's section, "Survival" or "Absurd", read back from there and
// handed to ShowResultsTable, which blocks until X, a confirmed deletion or the end of the
// program. Keys and message box answers are therefore queued before the table is shown. Afterwards
// the tests look at the settings log, the boxes, the frames and the picture left in the back
// buffer.
class MiniGameRanking : public MiniGameTest {
  protected:
    void Store(const std::string& section, const LevelRanking& r) { SaveLevelRanking(section, r); }
    // Levels are stored as bytes, so arguments must lie in 0 to 255. The distinct default names
    // show which entry moved where.
    static LevelRanking Make(int l1, int l2, int l3, const char* n1 = "A", const char* n2 = "B",
                             const char* n3 = "C") {
        LevelRanking r;
        r.Levels = {static_cast<std::uint8_t>(l1), static_cast<std::uint8_t>(l2),
                    static_cast<std::uint8_t>(l3)};
        r.Names = {n1, n2, n3};
        return r;
    }
    // Reads the store afresh, so results must be saved before the call. The section goes along
    // because a deletion from the table applies to it.
    void ShowTable(const std::string& section) {
        const LevelRanking r = ReadLevelRanking(section);
        ShowResultsTable(r.Levels[0], r.Levels[1], r.Levels[2], r.Names[0], r.Names[1], r.Names[2], section);
    }
    std::vector<std::string> SettingsLog() { return sim_->Records("settings"); }
    // Pixels where the table in the back buffer differs from the table of `r`: "RESULTS" in red, the
    // three places in white down the left, the portrait down the right half.
    int TableFaults(const LevelRanking& r) {
        using zqtest::Differing;
        auto level = [](std::uint8_t v) { return "LEVEL" + std::to_string(v); };
        const auto shown = zqtest::XrgbOf(BackBuffer);
        // Colours have red in the lowest byte, so 0x0000FF is red.
        const auto heading = zqtest::TextsAlone(20, {{0, 0, "RESULTS", 0x0000FF}});
        const auto places =
            zqtest::TextsAlone(10, {{0, 30, "第１位"},
                                    {0, 46, r.Names[0]},
                                    {0, 59, level(r.Levels[0])},
                                    {0, 85, "第２位"},
                                    {0, 98, r.Names[1]},
                                    {0, 111, level(r.Levels[1])},
                                    {0, 137, "第３位"},
                                    {0, 150, r.Names[2]},
                                    {0, 163, level(r.Levels[2])},
                                    {50, 180, " Hit Del key to Delete    Hit X key to Exit"}});
        // The expected portrait is built here from the player sheet: the 42 x 40 cell at (126,
        // 160), stretched to 100 x 200 over black.
        const DirectDrawSurface7 portrait = CreateOffscreenSurface(300, 200, 0);
        FillSurface(portrait, ColorToPixel(0));
        BltStretch(portrait, 150, 0, 100, 200, PlayerSheetSurface, 126, 160, 42, 40, plat::kTrue);
        // The three areas do not overlap, so no pixel counts twice. The portrait is compared only
        // down to row 180, because the key hint starts on that row and the portrait picture
        // carries no text.
        return Differing(shown, heading, 0, 0, 150, 28) + Differing(shown, places, 0, 28, 150, 200) +
               Differing(shown, zqtest::XrgbOf(portrait), 150, 0, 250, 180);
    }
};

}  // namespace

// A level is tried from place 1 downwards and takes the first place whose level it equals or
// beats; the entries from there on move down and the last drops out. With 10, 5, 3 a 7 fails
// against 10 and beats 5: 5 moves to place 3, 3 is gone, and the result is 10, 7, 5.
TEST_F(MiniGameRanking, ALevelGoesAboveATieOfPlacesOneAndTwoAndReplacesATieOfPlaceThree) {
    const struct {
        int l1, l2, l3, level, place;
        std::array<int, 3> levels;
        std::array<const char*, 3> names;  // the place won keeps its old name until the player gives one
    } cases[] = {
        {1, 1, 1, 1, 1, {1, 1, 1}, {"A", "A", "B"}},  // the empty ranking: any level takes place 1
        {1, 1, 1, 9, 1, {9, 1, 1}, {"A", "A", "B"}},
        {10, 5, 3, 10, 1, {10, 10, 5}, {"A", "A", "B"}},  // a tie with place 1
        {10, 5, 3, 12, 1, {12, 10, 5}, {"A", "A", "B"}},
        {10, 5, 3, 7, 2, {10, 7, 5}, {"A", "B", "B"}},
        {10, 5, 3, 5, 2, {10, 5, 5}, {"A", "B", "B"}},  // a tie with place 2
        {10, 5, 3, 4, 3, {10, 5, 4}, {"A", "B", "C"}},
        {10, 5, 3, 3, 3, {10, 5, 3}, {"A", "B", "C"}},  // a tie with place 3 replaces it
        {10, 5, 3, 2, 0, {10, 5, 3}, {"A", "B", "C"}},  // below place 3: no place
        {255, 255, 255, 255, 1, {255, 255, 255}, {"A", "A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l1 << "," << c.l2 << "," << c.l3 << " + " << c.level);
        // Built anew for each case, because PlaceLevel changes the ranking it is given.
        LevelRanking r = Make(c.l1, c.l2, c.l3);
        EXPECT_EQ(PlaceLevel(r, static_cast<std::uint8_t>(c.level)), c.place);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.Levels[i], c.levels[i]) << "place " << i + 1;
            EXPECT_EQ(r.Names[i], c.names[i]) << "place " << i + 1;
        }
    }
}

TEST_F(MiniGameRanking, TheStoreIsReadWithDefaultsAndLevelsAsBytes) {
    const LevelRanking empty = ReadLevelRanking("Survival");
    EXPECT_EQ(empty.Levels, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(empty.Names, (std::array<std::string, 3>{"???", "???", "???"}));

    Store("Absurd", Make(30, 12, 4, "あい", "B C", "x"));
    // The whole log is compared, which also shows that the read above left no entry in it.
    EXPECT_EQ(SettingsLog(), (std::vector<std::string>{"write Absurd/1st=30", "write Absurd/2nd=12",
                                                       "write Absurd/3rd=4", "write Absurd/1stN=あい",
                                                       "write Absurd/2ndN=B C", "write Absurd/3rdN=x"}));
    const LevelRanking back = ReadLevelRanking("Absurd");
    EXPECT_EQ(back.Levels, (std::array<std::uint8_t, 3>{30, 12, 4}));
    EXPECT_EQ(back.Names[0], "あい");
    EXPECT_EQ(ReadLevelRanking("Survival").Levels[0], 1) << "the sections are apart";

    // Stored text is converted to a byte as Visual Basic does it: halves go to the even neighbour
    // (2.5 to 2, 3.5 to 4), a value outside 0 to 255 raises error 6, overflow, and text that is no
    // number raises 13, type mismatch.
    const struct {
        const char* stored;
        int level, error;
    } cases[] = {{"2.5", 2, 0}, {"3.5", 4, 0}, {"0", 0, 0},   {"255", 255, 0},
                 {"256", 0, 6}, {"-1", 0, 6},  {"abc", 0, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written directly, since SaveLevelRanking takes byte levels and could not store such
        // values.
        plat::SaveSetting("ZorvekQR", "Survival", "2nd", c.stored);
        int error = 0;
        // Not a possible byte, so a read that assigned nothing cannot pass for a level.
        int level = -1;
        try {
            level = ReadLevelRanking("Survival").Levels[1];
        } catch (const plat::VbError& e) {
            error = e.Number();
        }
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(level, c.level);
        }
    }
}

TEST_F(MiniGameRanking, DelThenCancelKeepsTheTableAndXLeavesIt) {
    Store("Survival", Make(9, 8, 7));
    const std::size_t writes = SettingsLog().size();
    // Answers the question with Cancel. Delete is tapped before X because X closes the table.
    sim_->AnswerMsgBox(false);
    TapAt(2000, plat::vk::Delete);
    TapAt(3000, 'X');
    ShowTable("Survival");
    ASSERT_EQ(sim_->Boxes().size(), 1u);
    const plat::SimBox& ask = sim_->Boxes()[0];
    EXPECT_EQ(ask.text, "結果を全て削除してよろしいですか？");
    EXPECT_EQ(ask.title, "削除");
    EXPECT_EQ(ask.buttons, "okcancel");
    EXPECT_EQ(ask.icon, "none");
    // The same length as before means that nothing was written or deleted.
    EXPECT_EQ(SettingsLog().size(), writes);
    EXPECT_GE(sim_->Elapsed(), 3000u) << "the table stayed up until X";
    EXPECT_EQ(ReadLevelRanking("Survival").Levels[0], 9);
    // The table must still be intact in the back buffer after the box has closed.
    EXPECT_EQ(TableFaults(Make(9, 8, 7)), 0);
}

TEST_F(MiniGameRanking, DelThenOkDeletesTheShownGamesResultsOnly) {
    for (const char* section : {"Survival", "Absurd"}) {
        SCOPED_TRACE(section);
        const std::string other = std::string(section) == "Survival" ? "Absurd" : "Survival";
        // Both sections are filled on each pass, since the pass before deleted one of them.
        Store(section, Make(9, 8, 7));
        Store(other, Make(6, 5, 4));
        // Two answers are needed: one for the question, one for the notice that follows the
        // deletion.
        sim_->AnswerMsgBox(true);
        sim_->AnswerMsgBox(true);
        const std::size_t boxes = sim_->Boxes().size();
        TapAt(2000, plat::vk::Delete);
        ShowTable(section);  // returns after the deletion, without X
        ASSERT_EQ(sim_->Boxes().size(), boxes + 2);
        const plat::SimBox& done = sim_->Boxes().back();
        EXPECT_EQ(done.text, "削除しました。");
        EXPECT_EQ(done.title, "削除完了");
        EXPECT_EQ(done.buttons, "ok");
        EXPECT_EQ(SettingsLog().back(), "delete " + std::string(section));
        // With the section gone, the read falls back to the defaults.
        const LevelRanking gone = ReadLevelRanking(section);
        EXPECT_EQ(gone.Levels, (std::array<std::uint8_t, 3>{1, 1, 1}));
        EXPECT_EQ(gone.Names[2], "???");
        EXPECT_EQ(ReadLevelRanking(other).Levels[0], 6);
    }
}

TEST_F(MiniGameRanking, EscOrAClosedWindowEndsTheProgramFromTheTable) {
    TapAt(1500, plat::vk::Escape);
    EXPECT_THROW(ShowTable("Absurd"), plat::EndProgram);
    // No key is queued this time, so the cleared flag alone has to end the table.
    AppAlive = 0;
    EXPECT_THROW(ShowTable("Absurd"), plat::EndProgram);
}

TEST_F(MiniGameRanking, XCutsTheResultsFadeShortButItStillEndsInFullRed) {
    // Without X: 52 fade steps, the full red, then the table.
    std::size_t full = 0;
    // The pass without X goes first: its frame count is the measure for the one with X held.
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "X held" : "no key");
        if (skip) sim_->KeyDown('X');
        const std::size_t frames = sim_->Frames().size();
        // Late enough for the whole fade to play before X closes the table.
        if (!skip) TapAt(3000, 'X');
        ShowTable("Survival");
        const std::size_t shown = sim_->Frames().size() - frames;
        if (!skip) {
            full = shown;
            EXPECT_GE(shown, 54u);
        } else {
            // The 52 fade steps must be missing: if the full run showed 54 frames, at most 2 may
            // appear here.
            EXPECT_LE(shown, full - 52);
            sim_->KeyUp('X');
        }
        EXPECT_EQ(TableFaults(ReadLevelRanking("Survival")), 0);
        // "RESULTS" in full red, whatever happened to the fade.
        const std::uint32_t red = static_cast<std::uint32_t>(ColorToPixel(0x0000FF));
        // Only exact full red counts, so a heading left at a darker step of the fade would score
        // nothing.
        int reds = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 120; ++x)
                reds += BackBuffer.View().Raw(x, y) == red;
        EXPECT_GT(reds, 20);
    }
}
