/*
 * Plays the whole program inside the test's process on a simulated host and turns what it showed
 * into data that tests can check. ProgramFolder writes the data files to a temporary directory,
 * and RunProgramOn installs the host and calls RunProgram. During the run each Present copies the
 * back buffer into a Shot and hands it to onFrame, which may schedule more input. The helpers then
 * search the shots, comparing pixels with the same formula that made the title picture, or read
 * times from the host's log. The installed host is shared state, so runs go one after another.
 */
#include "window/program_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "graphics/Dx7DDrawSupport.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "window/Program.h"

namespace zqtest {
namespace fs = std::filesystem;

namespace {

// A mono 16-bit PCM file of 1100 samples at 22050 Hz, about 50 ms. The square wave changes sign
// every 25 samples, which makes 441 Hz. RIFF wants the low byte first, so the two helpers write
// numbers byte by byte.
std::string MakeWav() {
    const int rate = 22050, samples = 1100;
    std::string w;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    // The size counts what follows this field: 36 bytes of headers and 2200 of samples, 2236 in
    // all.
    u32(36 + samples * 2);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(samples * 2);
    for (int i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>((i / 25) % 2 ? 6000 : -6000));
    return w;
}

}  // namespace

// For x in 0..299 and y in 0..199 red is 40..240, green 40..239 and blue 60..219, so no part
// spills into the next: (299, 199) gives 0xF0EF75.
std::uint32_t ProgramFolder::TitlePixel(int x, int y) {
    // Smooth, with no two neighbours alike, and never the pure black of the text screens.
    const std::uint32_t r = 40 + static_cast<std::uint32_t>(x * 200 / 299);
    const std::uint32_t g = 40 + static_cast<std::uint32_t>(y);
    const std::uint32_t b = 60 + static_cast<std::uint32_t>((x + 2 * y) % 160);
    return (r << 16) | (g << 8) | b;
}

ProgramFolder::ProgramFolder() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/zq-window-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    fs::create_directories(dir_ + "/data");
    std::vector<std::uint32_t> title(300 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            title[static_cast<std::size_t>(y) * 300 + x] = TitlePixel(x, y);
    // The loader goes by content, so a PNG under the JPEG's name keeps the test's pixels exact.
    if (!plat::WritePng(DataFile("menu2.jpg"), title.data(), 300, 200, 300)) throw std::runtime_error("png");
    Write("menu.wav", MakeWav());
    WriteOpening({"Line zero", "Line one", "Line two", "Line three", "Line four", "Line five", "Line six",
                  "Line seven", "Line eight", "Line nine", "Line ten below"});
}

ProgramFolder::~ProgramFolder() {
    // With the error code, a failed clean-up does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ProgramFolder::Remove(const std::string& name) const {
    fs::remove(DataFile(name));
}

// Replaces a file that is already there, which lets a test spoil what the constructor wrote.
// Binary mode keeps CR LF as given.
void ProgramFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(DataFile(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void ProgramFolder::WriteOpening(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    Write("opening.dat", text);
}

void WatchHost::Present(const std::uint32_t* pixels, int w, int h, int pitch) {
    SimHost::Present(pixels, w, h, pitch);
    Shot s;
    s.time = Elapsed();
    if (BackBuffer) {
        const plat::PixelView v = BackBuffer.View();
        // Without a valid 300 x 200 surface the shot keeps its time and an empty `back`, which
        // CountIn counts as 0 and the title checks refuse.
        if (v.Valid() && v.width == 300 && v.height == 200) {
            s.back.resize(300 * 200);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x)
                    s.back[static_cast<std::size_t>(y) * 300 + x] = v.ColorOf(v.Raw(x, y)) & 0xFFFFFF;
            // COLORREF to XRGB
            for (auto& p : s.back)
                p = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        }
    }
    // The new shot is not in the list yet, so back() is the one before it. clear() alone would
    // keep the memory.
    if (!keepBackBuffers && !shots.empty()) {
        shots.back().back.clear();
        shots.back().back.shrink_to_fit();
    }
    // Stored before the callback, so that a test can also reach the current frame through
    // shots.back().
    shots.push_back(std::move(s));
    if (onFrame) onFrame(shots.back());
}

std::optional<plat::BoxAnswer> WatchHost::ScriptedBoxAnswer(const std::string& kind,
                                                            const std::string& description) {
    if (onBox) onBox();
    return SimHost::ScriptedBoxAnswer(kind, description);
}

std::vector<std::uint64_t> LogTimes(const plat::SimHost& host, const std::string& kind,
                                    const std::string& part) {
    std::vector<std::uint64_t> times;
    for (const std::string& line : host.Log()) {
        const auto sp = line.find(' ');
        if (sp == std::string::npos) continue;
        // In "1200 sound menu.wav" sp is 4 and sp2 is 10, so the five characters from index 5 are
        // compared with the kind. A line without detail leaves sp2 at npos, and the search for
        // `part` then finds nothing.
        const auto sp2 = line.find(' ', sp + 1);
        if (line.compare(sp + 1, sp2 - sp - 1, kind) != 0) continue;
        if (line.find(part, sp2) == std::string::npos) continue;
        times.push_back(std::stoull(line.substr(0, sp)));
    }
    return times;
}

RunResult RunProgramOn(WatchHost& host, const ProgramFolder& folder) {
    plat::ResetPlatformState();
    host.SetProgramDir(folder.Dir());
    plat::SetHost(&host);
    RunResult r;
    try {
        RunProgram();
        r.ended = true;
    } catch (const plat::SimStop& stop) {
        // The host breaks off a run by throwing SimStop through the program; `ended` then stays
        // false.
        r.stop = stop;
    }
    plat::ResetPlatformState();
    plat::SetHost(nullptr);
    return r;
}

bool SameBack(const Shot& a, const Shot& b) {
    return a.back == b.back;
}

// A `from` beyond the end, such as a -1 turned into size_t, gives -1.
int FindShot(const std::vector<Shot>& shots, const std::function<bool(const Shot&)>& pred, std::size_t from) {
    for (std::size_t i = from; i < shots.size(); ++i)
        if (pred(shots[i])) return static_cast<int>(i);
    return -1;
}

// x1 and y1 are exclusive: 0, 0, 300, 200 covers the whole buffer of 60000 pixels.
int CountIn(const Shot& s, int x0, int y0, int x1, int y1, std::uint32_t xrgb) {
    if (s.back.empty()) return 0;
    // Cut to the back buffer.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, 300), y1 = std::min(y1, 200);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += s.At(x, y) == xrgb;
    return n;
}

bool IsTitleWithCursor(const Shot& s, int cursor) {
    if (s.back.empty()) return false;
    // Loaded at the first call and kept, since tests run this check on frame after frame.
    static const plat::Picture sheet = plat::LoadBuiltInPicture("imgItem.png");
    struct Cell {
        int sx, sy, w, h, dx, dy;
    };
    static const Cell cells[3] = {
        {0, 0, 151, 30, 74, 92}, {0, 30, 151, 37, 74, 122}, {0, 70, 151, 30, 74, 162}};
    // A cursor outside 1..3 asks for the bare title picture.
    const Cell* c = cursor >= 1 && cursor <= 3 ? &cells[cursor - 1] : nullptr;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint32_t want = ProgramFolder::TitlePixel(x, y);
            // Inside the cell the sheet's pixel is wanted: for cursor 1, (80, 100) is compared
            // with (6, 8) of the sheet.
            if (c && x >= c->dx && x < c->dx + c->w && y >= c->dy && y < c->dy + c->h)
                want = sheet.GetBitmap()->Row(c->sy + y - c->dy)[c->sx + x - c->dx] & 0xFFFFFF;
            if (s.At(x, y) != want) return false;
        }
    return true;
}

// Unlike CountIn this does not cut the range, so y0 and y1 have to lie within 0..200.
bool RowsShowTitle(const Shot& s, int y0, int y1) {
    if (s.back.empty()) return false;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 300; ++x)
            if (s.At(x, y) != ProgramFolder::TitlePixel(x, y)) return false;
    return true;
}

plat::SimStep Tap(std::uint64_t at, int key) {
    plat::SimStep s;
    s.kind = plat::SimStep::Kind::KeyTap;
    s.at = at;
    s.key = key;
    return s;
}
plat::SimStep Down(std::uint64_t at, int key) {
    plat::SimStep s = Tap(at, key);
    s.kind = plat::SimStep::Kind::KeyDown;
    return s;
}
plat::SimStep Up(std::uint64_t at, int key) {
    plat::SimStep s = Tap(at, key);
    s.kind = plat::SimStep::Kind::KeyUp;
    return s;
}
plat::SimStep CloseAt(std::uint64_t at) {
    plat::SimStep s;
    s.kind = plat::SimStep::Kind::Event;
    s.at = at;
    s.event = plat::HostEvent{plat::HostEvent::Type::Close, {}, 0, 0, 1, -1};
    return s;
}

}  // namespace zqtest
