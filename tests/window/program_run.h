// Whole-program runs on the simulated host: a program folder with its data files, a script of
// timed input, and what the program showed (frames with the back buffer as it was presented).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/SimHost.h"

namespace zqtest {

// A program folder in a fresh temporary directory, with data/ holding what the title needs:
// menu2.jpg (a 300 x 200 picture with a known pattern), menu.wav and opening.dat.
class ProgramFolder {
  public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string DataFile(const std::string& name) const { return dir_ + "/data/" + name; }
    void Remove(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;
    // The opening text: fields as the file holds them (CP932 is not needed for ASCII).
    void WriteOpening(const std::vector<std::string>& lines) const;

    // The title picture's pixel at (x, y) (XRGB).
    static std::uint32_t TitlePixel(int x, int y);

  private:
    std::string dir_;
};

// What one presented frame showed, with a copy of the back buffer at that moment.
struct Shot {
    std::uint64_t time = 0;           // ms since the run started
    std::vector<std::uint32_t> back;  // 300 x 200 XRGB, empty when there was no back buffer
    std::uint32_t At(int x, int y) const {
        return back.empty() ? 0xFF000000u : back[static_cast<std::size_t>(y) * 300 + x];
    }
};

// A SimHost that also keeps every presented back buffer and lets a test act at each frame.
class WatchHost : public plat::SimHost {
  public:
    void Present(const std::uint32_t* pixels, int w, int h, int pitch) override;
    std::optional<plat::BoxAnswer> ScriptedBoxAnswer(const std::string& kind,
                                                     const std::string& description) override;
    std::vector<Shot> shots;
    // Called as a box opens, before it is answered.
    std::function<void()> onBox;
    // Called after each frame is taken (inside the program: it may call into the game).
    std::function<void(const Shot&)> onFrame;
    // Off: only the latest shot keeps its back buffer copy.
    bool keepBackBuffers = true;
};

// How a run ended.
struct RunResult {
    bool ended = false;                 // RunProgram returned (End, close, error report)
    std::optional<plat::SimStop> stop;  // the run was stopped from outside (time limit, box)
};

// Installs the host for the run (platform reset before and after) and runs the program until it
// ends or the host's time limit stops it.
RunResult RunProgramOn(WatchHost& host, const ProgramFolder& folder);

// The times (ms since the start) of the log lines of one kind whose detail contains `part`.
std::vector<std::uint64_t> LogTimes(const plat::SimHost& host, const std::string& kind,
                                    const std::string& part);

// Frame helpers on the back buffer copies.
bool SameBack(const Shot& a, const Shot& b);
// The first shot at or after `from` that satisfies `pred`, or -1.
int FindShot(const std::vector<Shot>& shots, const std::function<bool(const Shot&)>& pred,
             std::size_t from = 0);

// The title as PaintMenu draws it: the title picture with the label cell of `cursor`.
bool IsTitleWithCursor(const Shot& s, int cursor);
// True when no pixel of rows y0..y1-1 differs from the title picture.
bool RowsShowTitle(const Shot& s, int y0, int y1);
// Counts pixels of colour `xrgb` in a rectangle of the back buffer.
int CountIn(const Shot& s, int x0, int y0, int x1, int y1, std::uint32_t xrgb);

// The virtual key codes used by the scripts.
constexpr int kEsc = 0x1B, kUp = 0x26, kDown = 0x28, kZ = 'Z', kX = 'X', kM = 'M', kW = 'W';

// A step of a script.
plat::SimStep Tap(std::uint64_t at, int key);
plat::SimStep Down(std::uint64_t at, int key);
plat::SimStep Up(std::uint64_t at, int key);
plat::SimStep CloseAt(std::uint64_t at);

}  // namespace zqtest
