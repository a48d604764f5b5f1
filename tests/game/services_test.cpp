// The shared services: the error report, the inventory test, the message strip, the minimise pause,
// the release of DirectX and the room-region clean-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/gdi/Region.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "room_fixture.h"
#include "sound/Dx7DSndSupport.h"
#include "support/silent_wav.h"

namespace {

using plat::SimStep;

class ServicesTest : public RoomTest {
  protected:
    // Runs `body` with a limit of `ms` of virtual time; false when the limit stopped it.
    template <class F>
    bool FinishesWithin(std::uint64_t ms, F&& body) {
        sim_->SetTimeLimit(sim_->Elapsed() + ms);
        try {
            body();
        } catch (const plat::SimStop&) {
            sim_->SetTimeLimit(std::nullopt);
            return false;
        }
        sim_->SetTimeLimit(std::nullopt);
        return true;
    }
    void At(std::uint64_t fromNow, SimStep step) {
        step.at = sim_->Elapsed() + fromNow;
        sim_->Schedule(step);
    }
    void TapAt(std::uint64_t fromNow, int key) {
        SimStep s;
        s.kind = SimStep::Kind::KeyTap;
        s.key = key;
        At(fromNow, s);
    }
    // The close box, wired to the window as the program wires it.
    void CloseAt(std::uint64_t fromNow) {
        plat::Handlers().onClose = [] { frmMain.CloseRequested(); };
        EventAt(fromNow, plat::HostEvent::Type::Close);
    }
    void EventAt(std::uint64_t fromNow, plat::HostEvent::Type type) {
        SimStep s;
        s.kind = SimStep::Kind::Event;
        s.event = plat::HostEvent{type, {}, 0, 0, 1, -1};
        At(fromNow, s);
    }
    // An item sheet whose message strip (300 x 30 at (0, 107)) is one colour and the rest another,
    // so the strip can be told from its neighbours.
    void MakeItemSheet() {
        ItemSheetSurface = CreateOffscreenSurface(320, 137, 0);
        ASSERT_TRUE(static_cast<bool>(ItemSheetSurface));
        FillSurface(ItemSheetSurface, ColorToPixel(plat::RGB(128, 0, 0)));
        FillSurfaceRect(ItemSheetSurface, 0, 107, 300, 30, ColorToPixel(plat::RGB(0, 0, 128)));
    }
};

TEST_F(ServicesTest, ReportErrorShowsTheMessageOfTheNumberThenEndsTheProgram) {
    const struct {
        std::int32_t number;
        const char* text;
    } cases[] = {
        {7, "メモリが不足しています　"},          {53, "ファイルが見つかりません　"},
        {481, "ファイルが破損しています　"},      {6, "予期せぬエラーが発生しました　6"},
        {13, "予期せぬエラーが発生しました　13"}, {-2005532292, "予期せぬエラーが発生しました　-2005532292"},
    };
    for (const auto& c : cases) {
        sim_->AnswerMsgBox(true);
        bool ended = false;
        try {
            // A handler up the stack must not swallow the end of the program.
            try {
                ReportError(c.number);
            } catch (const plat::VbError&) {
                ADD_FAILURE() << "the report was caught as a run-time error";
            }
        } catch (const plat::EndProgram&) {
            ended = true;
        }
        EXPECT_TRUE(ended) << c.number;
        ASSERT_FALSE(sim_->Boxes().empty());
        const auto& box = sim_->Boxes().back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, "Error");
        EXPECT_EQ(box.icon, "exclamation");
        EXPECT_EQ(box.buttons, "ok");
    }
}

TEST_F(ServicesTest, HasItemMatchesWholeEntriesOnly) {
    auto& list = frmMain.lstItem;
    list.Clear();
    EXPECT_EQ(HasItem("救急パック"), 0);
    EXPECT_EQ(HasItem(""), 0);

    for (const char* entry : {"救急パック", "カードキー", "救急パック", "Pu燃料"})
        list.AddItem(entry);
    const struct {
        const char* name;
        std::int16_t expected;
    } cases[] = {
        {"カードキー", -1}, {"古いカードキー", 0}, {"カード", 0},      {"Pu燃料", -1},
        {"pu燃料", 0},      {"Ｐｕ燃料", 0},       {"救急パック", -1}, {"救急パック ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasItem(c.name), c.expected) << c.name;
}

TEST_F(ServicesTest, ShowMessageDrawsTheStripAndTheTextAndPresents) {
    MakeItemSheet();
    FillSurface(BackBuffer, ColorToPixel(0));
    // The strip takes picMain's font as it is now, not as the back buffer had it.
    BackBuffer.SetFont(frmMain.picMain.Font());
    frmMain.picMain.SetFontSize(20);
    const std::size_t framesBefore = sim_->Frames().size();
    TapAt(500, 'X');
    const std::string text = "ドアには鍵がかかっている";
    ASSERT_TRUE(FinishesWithin(5000, [&] { ShowMessage(text); }));

    EXPECT_GT(sim_->Frames().size(), framesBefore);
    // What the strip should look like: the sheet's cell at the bottom, the text in white at (15, 171).
    const DirectDrawSurface7 expected = CreateOffscreenSurface(300, 200, 0);
    BltFastRect(expected, 0, 170, 300, 30, ItemSheetSurface, 0, 107, 0);
    expected.SetForeColor(0xFFFFFF);
    expected.SetFont(frmMain.picMain.Font());
    expected.DrawText(15, 171, text, 0);
    for (int y = 170; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(BackBuffer.View().Raw(x, y), expected.View().Raw(x, y))
                << "pixel (" << x << ", " << y << ")";
    const plat::PixelView view = BackBuffer.View();
    const std::uint32_t strip = ColorToPixel(plat::RGB(0, 0, 128));
    const std::uint32_t white = ColorToPixel(plat::RGB(255, 255, 255));
    EXPECT_EQ(view.Raw(5, 169), ColorToPixel(0));  // above the strip
    EXPECT_EQ(view.Raw(5, 170), strip);
    EXPECT_EQ(view.Raw(299, 199), strip);
    EXPECT_EQ(view.Raw(2, 185), strip);  // left of the text
    int whitePixels = 0, whiteOutside = 0;
    for (int y = 170; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (view.Raw(x, y) == white) ++(x >= 15 && y >= 171 ? whitePixels : whiteOutside);
    EXPECT_GT(whitePixels, 20);
    EXPECT_EQ(whiteOutside, 0);
}

TEST_F(ServicesTest, ShowMessageForgetsAnEarlierPressButNotAHeldKey) {
    MakeItemSheet();
    // Pressed and released before: the press is forgotten, the next one ends the wait.
    sim_->TapKey('X');
    plat::DoEvents();
    TapAt(2000, 'X');
    const std::uint64_t start = sim_->Elapsed();
    ASSERT_TRUE(FinishesWithin(10000, [] { ShowMessage("a"); }));
    EXPECT_GE(sim_->Elapsed() - start, 2000u);

    // Still held from before: the first poll of the wait ends it.
    sim_->KeyDown('X');
    const std::uint64_t heldStart = sim_->Elapsed();
    ASSERT_TRUE(FinishesWithin(10000, [] { ShowMessage("b"); }));
    EXPECT_LT(sim_->Elapsed() - heldStart, 200u);
    sim_->KeyUp('X');
}

TEST_F(ServicesTest, ClosingTheWindowWhileAMessageWaitsEndsTheProgram) {
    MakeItemSheet();
    CloseAt(1000);
    bool ended = false;
    ASSERT_TRUE(FinishesWithin(10000, [&] {
        try {
            ShowMessage("待っている");
        } catch (const plat::EndProgram&) {
            ended = true;
        }
    }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(GameRunning, 0);
}

TEST_F(ServicesTest, PauseWhileMinimizedKeepsTimer1OffAndGivesBackItsState) {
    int ticks = 0;
    auto savedHandler = frmMain.Timer1.OnTimer;
    frmMain.Timer1.OnTimer = [&] { ++ticks; };
    for (bool wasOn : {true, false}) {
        frmMain.Timer1.SetEnabled(wasOn);
        sim_->Minimize();
        plat::DoEvents();
        ASSERT_NE(frmMain.WindowState(), plat::vbNormal);
        EventAt(25000, plat::HostEvent::Type::Restore);
        ticks = 0;
        ASSERT_TRUE(FinishesWithin(60000, [] { PauseWhileMinimized(); }));
        EXPECT_EQ(ticks, 0) << "an ambient noise while minimised";
        EXPECT_EQ(frmMain.WindowState(), plat::vbNormal);
        EXPECT_EQ(frmMain.Timer1.Enabled(), wasOn);
    }
    frmMain.Timer1.SetEnabled(false);
    frmMain.Timer1.OnTimer = savedHandler;
}

TEST_F(ServicesTest, ClosingTheWindowWhileMinimizedEndsThePause) {
    sim_->Minimize();
    plat::DoEvents();
    CloseAt(1000);
    bool ended = false;
    ASSERT_TRUE(FinishesWithin(10000, [&] {
        try {
            PauseWhileMinimized();
        } catch (const plat::EndProgram&) {
            ended = true;
        }
    }));
    EXPECT_TRUE(ended);
}

TEST_F(ServicesTest, ReleaseDirectXReleasesTheSixSetsDirectDrawAndDirectSound) {
    ASSERT_NE(InitDirectSound(frmMain.hWnd(), 1), 0);
    zqtest::WriteSilentWav(DataFile("s.wav"));
    SoundSet* sets[] = {&MenuSound,   &AmbientBangSound,   &GunSound,
                        &DamageSound, &AmbientCrash1Sound, &AmbientCrash2Sound};
    for (SoundSet* set : sets)
        *set = LoadSoundSet(DataPath("s.wav"), 2);

    ReleaseDirectX();
    for (SoundSet* set : sets) {
        EXPECT_EQ(set->Count, 2);  // a released set keeps its count and has no buffers
        for (const auto& buffer : set->Buffers)
            EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_FALSE(static_cast<bool>(DDraw));
    EXPECT_EQ(DSound, nullptr);

    // The close after a game's end meets DirectX already released.
    ReleaseDirectX();
    EXPECT_FALSE(static_cast<bool>(DDraw));
}

TEST_F(ServicesTest, RegionsOfTheLastRoomAreDeletedOnceByTheGameEndAndTheClose) {
    // A room with 3 walls, 2 enemies, an item, a spot and a door, the boxes that their own code makes
    // (player, enemies, item, spot) made as the game would.
    WriteRoomFile(3,
                  "1,0,2,1,1,3\r\nx,30,30\r\n1,50,50\r\n1,100,100\r\n\"a\",60,40,6\r\n"
                  "10,0,30,0,30,20,10,20,6,1,NO,\"\",250,150\r\n"
                  "0,0,300,0,300,10,0,10\r\n0,190,300,190,300,200,0,200\r\n0,0,10,0,10,200,0,200\r\n");
    AddRoomPicture(3);
    ASSERT_EQ(Load(3), -1);
    auto box = [](int x, int y) {
        const plat::POINT p[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        return plat::CreatePolygonRgn(p, 4, plat::WINDING);
    };
    EnemyRegions[0] = box(50, 50);
    EnemyRegions[1] = box(100, 100);
    ItemRegions[0] = box(30, 30);
    SpotRegions[0] = box(60, 40);
    PlayerRegion = box(18, 176);
    ASSERT_EQ(LiveRegions(), 9);

    // The game ends: clean-up, then the release.
    DeleteRoomRegions();
    ReleaseDirectX();
    EXPECT_EQ(LiveRegions(), 0);
    EXPECT_EQ(PlayerRegion, 0);
    for (const auto* regions : {&WallRegions, &EnemyRegions, &ItemRegions, &SpotRegions, &DoorRegions})
        for (auto r : *regions)
            EXPECT_EQ(r, 0);
    EXPECT_EQ(WallCount, 3);  // the counts stay until the next room load
    EXPECT_EQ(EnemyCount, 2);

    // A region made meanwhile by someone else must survive the close's clean-up.
    const plat::HRGN other = box(0, 0);
    int cancel = 0;
    frmMain.Form_QueryUnload(cancel, plat::Form::vbFormControlMenu);
    EXPECT_EQ(LiveRegions(), 1);
    EXPECT_NE(plat::PtInRegion(other, 5, 5), 0);
    plat::DeleteObject(other);
}

}  // namespace
