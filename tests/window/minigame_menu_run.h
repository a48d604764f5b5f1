// Whole-program runs that reach the mini-game menu: the story is stored as cleared, the program
// folder holds what the mini-games read, and M is pressed as soon as the title is up.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "window/program_run.h"

namespace zqtest {

constexpr int kDel = 0x2E;
constexpr std::uint32_t kRedX = 0xFF0000, kWhiteX = 0xFFFFFF;
// Survival's first background, all one colour.
constexpr std::uint32_t kMap12 = 0x3C8050;

// The cursor menus: the item whose label is red (0 for none).
inline int RedItem(const Shot& s, int items) {
    for (int n = 1; n <= items; ++n)
        if (CountIn(s, 70, 40 * n, 250, 40 * n + 30, kRedX) > 20) return n;
    return 0;
}
// The mini-game menu has a fourth label; the results menu has none below its third.
inline bool IsMiniGameMenu(const Shot& s) {
    return CountIn(s, 0, 0, 200, 30, kWhiteX) > 20 && RedItem(s, 4) != 0 &&
           CountIn(s, 70, 160, 250, 190, kWhiteX) + CountIn(s, 70, 160, 250, 190, kRedX) > 20;
}
inline bool IsResultsMenu(const Shot& s) {
    return CountIn(s, 0, 0, 200, 30, kWhiteX) > 20 && RedItem(s, 3) != 0 &&
           CountIn(s, 0, 160, 300, 200, 0) == 300 * 40;
}
// The results table: red "RESULTS" and the portrait down the right half.
inline bool IsResultsTable(const Shot& s) {
    return CountIn(s, 0, 0, 140, 28, kRedX) > 20 && CountIn(s, 150, 0, 250, 200, 0) < 100 * 200 - 500;
}
// A mini-game frame: the player stands at the bottom left (the introductions here are blank).
inline bool IsGameFrame(const Shot& s) {
    return !s.back.empty() && CountIn(s, 0, 130, 90, 200, 0) < 90 * 70 - 10;
}

struct MiniGameRun {
    ProgramFolder folder;
    WatchHost host;
    std::uint64_t menuAt = 0;  // the first frame of the mini-game menu
    std::function<void(std::uint64_t)> atMenu;
    std::function<void(const Shot&)> then;

    explicit MiniGameRun(const std::string& wait = "30") {
        std::ifstream in(folder.DataFile("menu.wav"), std::ios::binary);
        const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        folder.Write("gun.wav", wav);
        folder.Write("dm.wav", wav);
        std::vector<std::uint32_t> bg(300 * 200, kMap12);
        plat::WritePng(folder.DataFile("map012.jpg"), bg.data(), 300, 200, 300);
        // Blank introductions, so that only the game draws anything.
        const std::string blank = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
        folder.Write("survival.dat", blank);
        folder.Write("absurd.dat", blank);
        plat::SetHost(&host);
        plat::SaveSetting("ZorvekQR", "setting", "clearQR", "True");
        plat::SaveSetting("ZorvekQR", "Settings", "Wait", wait);
        plat::SetHost(nullptr);
    }
    void Store(const std::string& section, const std::string& key, const std::string& value) {
        plat::SetHost(&host);
        plat::SaveSetting("ZorvekQR", section, key, value);
        plat::SetHost(nullptr);
    }
    void At(std::uint64_t t, int key) { host.Schedule(Tap(t, key)); }

    RunResult Run(std::uint64_t limit) {
        host.SetTimeLimit(limit);
        host.Schedule(Down(0, kX));
        host.Schedule(Up(1500, kX));  // past the warning's first test
        bool mPressed = false;
        host.onFrame = [this, &mPressed](const Shot& s) {
            if (!mPressed && IsTitleWithCursor(s, 1)) {
                mPressed = true;
                host.Schedule(Tap(s.time + 150, kM));
            } else if (mPressed && menuAt == 0 && IsMiniGameMenu(s)) {
                menuAt = s.time;
                if (atMenu) atMenu(menuAt);
            } else if (menuAt != 0 && then) {
                then(s);
            }
        };
        return RunProgramOn(host, folder);
    }
};

}  // namespace zqtest
