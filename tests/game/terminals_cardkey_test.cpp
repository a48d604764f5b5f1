// The card-key terminal: its yes/no loop pass by pass, which entry it renews, and the ways out.
#include "game/items_fixture.h"

namespace {

class CardKeyTest : public ItemsTest {
  protected:
    // Keys held during one pass of the choice loop.
    struct Pass {
        bool down = false, up8 = false, z = false, x = false;
    };

    // Runs the terminal with passes[n] held during pass n of its loop. The message before the loop
    // ends with a press of X, let go at once unless the first pass holds X. Returns the number of
    // passes that ended in the loop's pump (a pass left by Z or X does not get there).
    int Run(const std::vector<Pass>& passes) {
        const Pass first = passes.empty() ? Pass{} : passes[0];
        Apply(first, Pass{}, sim_->Elapsed());
        std::size_t seen = Messages().size();
        int pumped = 0;
        // Runs in every pump: the message's own pumps, then the one at the end of each pass.
        plat::Timer driver(1);
        driver.OnTimer = [&] {
            if (Messages().size() > seen) {
                // The message has just been shown and its wait forgets the presses made so far.
                seen = Messages().size();
                Press('X', true, sim_->Elapsed() + 1);
                if (!first.x) Press('X', false, sim_->Elapsed() + 2);
                return;
            }
            if (!InChoiceLoop()) return;
            const Pass held = pumped < static_cast<int>(passes.size()) ? passes[pumped] : Pass{};
            ++pumped;
            const Pass next = pumped < static_cast<int>(passes.size()) ? passes[pumped] : Pass{};
            Apply(next, held, sim_->Elapsed());
        };
        driver.SetEnabled(true);
        CardKeyTerminal();
        driver.SetEnabled(false);
        Pass last = pumped < static_cast<int>(passes.size()) ? passes[pumped] : Pass{};
        last.x = last.x || (pumped == 0 && first.x);
        Apply(Pass{}, last, sim_->Elapsed());
        plat::DoEvents();
        return pumped;
    }

    // The choice box covers the desk picture above the strip once the loop has begun.
    bool InChoiceLoop() {
        const plat::PixelView back = BackBuffer.View();
        const plat::PixelView desk = BackgroundSurface.View();
        for (int y = 132; y < 168; y += 4)
            for (int x = 232; x < 288; x += 4)
                if (back.Raw(x, y) != desk.Raw(x, y)) return true;
        return false;
    }

    void Press(int key, bool down, std::uint64_t at) {
        plat::SimStep s;
        s.kind = down ? plat::SimStep::Kind::KeyDown : plat::SimStep::Kind::KeyUp;
        s.key = key;
        s.at = at;
        sim_->Schedule(s);
    }
    void Apply(const Pass& want, const Pass& had, std::uint64_t at) {
        const std::pair<int, bool Pass::*> keys[] = {
            {plat::vk::Down, &Pass::down}, {plat::vk::Numpad8, &Pass::up8}, {'Z', &Pass::z}, {'X', &Pass::x}};
        for (const auto& [key, field] : keys)
            if (want.*field != had.*field) Press(key, want.*field, at);
    }
};

TEST_F(CardKeyTest, TheChoicePassByPass) {
    const Pass down{true, false, false, false}, up8{false, true, false, false}, z{false, false, true, false},
        downZ{true, false, true, false}, x{false, false, false, true}, none{};
    const struct {
        const char* what;
        std::vector<Pass> passes;
        bool renewed;
    } cases[] = {
        {"Z at once: yes", {z}, true},
        {"a toggle and Z in one pass: no", {downZ}, false},
        {"Down held three passes, then Z: no", {down, down, down, z}, false},
        {"Down held two passes, then Z: yes", {down, down, z}, true},
        {"keypad 8, a pause, then Z: no", {up8, none, none, z}, false},
        {"X: nothing", {x}, false},
        {"Down, then X: nothing", {down, x}, false},
    };
    for (const auto& t : cases) {
        SetInventory({"救急パック", "古いカードキー", "古いカードキー"});
        EXPECT_EQ(Run(t.passes), static_cast<int>(t.passes.size()) - 1) << t.what;
        // Only the first old key is offered, and it is renewed in its place.
        EXPECT_EQ(Inventory(),
                  t.renewed ? (std::vector<std::string>{"救急パック", "カードキー", "古いカードキー"})
                            : (std::vector<std::string>{"救急パック", "古いカードキー", "古いカードキー"}))
            << t.what;
        EXPECT_EQ(Messages().back(), "カードキーを更新できる");
    }
}

TEST_F(CardKeyTest, TheQuestionAndTheChoiceAreDrawnOverTheStrip) {
    SetInventory({"古いカードキー"});
    Run({Pass{}, Pass{false, false, true, false}});  // a pass with nothing held, then Z
    // The desk, the strip again with the question, the strip squeezed into the choice box over its
    // right end, both answers in white and the chosen one again in red.
    const plat::Picture desk = plat::LoadPicture(DataPath("desk01.jpg"));
    const DirectDrawSurface7 want = CreateSurfaceFromBitmap(desk.Handle(), 0);
    BltFastRect(want, 0, 170, 300, 30, ItemSheetSurface, 0, 107, 0);
    want.SetFont(frmMain.picMain.Font());
    want.SetForeColor(0xFFFFFF);
    want.DrawText(15, 171, "更新しますか？", 0);
    BltStretch(want, 230, 130, 60, 60, ItemSheetSurface, 0, 107, 300, 30, 0);
    want.DrawText(240, 140, "はい", 0);
    want.DrawText(240, 160, "いいえ", 0);
    want.SetForeColor(0x0000FF);
    want.DrawText(240, 140, "はい", 0);
    const plat::PixelView got = BackBuffer.View(), expected = want.View();
    int differences = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differences += got.Raw(x, y) != expected.Raw(x, y);
    EXPECT_EQ(differences, 0);
}

TEST_F(CardKeyTest, WithoutAnOldKeyItOnlySaysWhatItCouldDo) {
    SetInventory({"カードキー"});
    const std::uint64_t start = sim_->Elapsed();
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"カードキーを更新できる"});
    EXPECT_EQ(Inventory(), std::vector<std::string>{"カードキー"});
    // The pause on the way out.
    EXPECT_GE(sim_->Elapsed() - start, 300u);
}

TEST_F(CardKeyTest, EveryWayOutPutsTheRoomBack) {
    for (const std::vector<std::string>& inventory : {std::vector<std::string>{}, {"古いカードキー"}}) {
        SetInventory(inventory);
        Run({Pass{false, false, true, false}});
        const DirectDrawSurface7 room = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), 0);
        for (int y = 0; y < 200; y += 5)
            for (int x = 0; x < 300; x += 5)
                ASSERT_EQ(BackgroundSurface.View().Raw(x, y), room.View().Raw(x, y));
    }
}

TEST_F(CardKeyTest, ClosingTheWindowDuringTheChoiceEndsTheProgram) {
    SetInventory({"古いカードキー"});
    std::size_t seen = Messages().size();
    plat::Timer driver(1);
    driver.OnTimer = [&] {
        if (Messages().size() == seen) return;
        seen = Messages().size();
        Press('X', true, sim_->Elapsed() + 1);
        Press('X', false, sim_->Elapsed() + 2);
    };
    driver.SetEnabled(true);
    plat::SimStep close;
    close.kind = plat::SimStep::Kind::Event;
    close.at = sim_->Elapsed() + 1000;
    close.event.type = plat::HostEvent::Type::Close;
    sim_->Schedule(close);
    EXPECT_THROW(CardKeyTerminal(), plat::EndProgram);
    EXPECT_EQ(Inventory(), std::vector<std::string>{"古いカードキー"});
}

}  // namespace
