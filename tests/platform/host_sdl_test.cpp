// The SDL host, headless: SDL's dummy video and audio drivers stand in for a desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/SdlHost.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"

using namespace plat;

namespace {

// Runs the real SDL host without a desktop and checks windows, presenting, audio, waiting and key
// translation. The dummy drivers are chosen before a host is made, and platform state is reset
// before and after each test. Tests that go through the platform calls install their host for the
// length of the test. Time here is real, so the checks use lower bounds or generous upper ones
// instead of exact values.
class SdlHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads these variables when its subsystems start, so they must be set before a host
        // exists. The last argument replaces a value already present in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResetPlatformState();
    }
    void TearDown() override { ResetPlatformState(); }
};

// Installed for one test, and taken away before the host goes.
struct Installed {
    // Keeps only the address. Declare this after the host: locals are destroyed in reverse order,
    // so the host is then still alive during the reset.
    explicit Installed(Host& h) { SetHost(&h); }
    ~Installed() {
        // The reset comes first, while there is still a host for the platform code to call.
        ResetPlatformState();
        SetHost(nullptr);
    }
};

TEST_F(SdlHostTest, OpensAWindowPresentsACanvasAndPumps) {
    SdlHost host;
    Installed installed(host);
    DisplayInfo d = host.Display();
    EXPECT_GT(d.screenWidth, 0);
    EXPECT_GE(d.bitsPerPixel, 8);
    EXPECT_EQ(d.dpi, 96);

    HWND form = CreateWindowHandle(0, 0, 0, 415, 225, kFormFrame);
    host.SetWindowTitle("ZorvekQR");
    host.CenterWindow();
    Canvas& c = CanvasOf(form);
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        c.pixels[i] = 0x00FF8000;
    // Writing to the pixels directly does not mark the canvas as changed. The pumps below present
    // it and clear the flag.
    c.dirty = true;
    SetWindowVisible(form, true);
    RECT r;
    ASSERT_TRUE(GetClientRect(form, &r));
    EXPECT_EQ(r.right, 409);
    for (int i = 0; i < 5; ++i)
        DoEvents();
    EXPECT_FALSE(c.dirty);  // shown
    (void)GetAsyncKeyState('Z');
    std::uint32_t t0 = GetTickCount();
    Sleep(20);
    // Unsigned subtraction gives the right distance even if the tick count wraps between the two
    // reads.
    EXPECT_GE(GetTickCount() - t0, 20u);
    host.WaitForVerticalBlank();
    DestroyWindowHandle(form);
    EXPECT_FALSE(host.ProgramDir().empty());
    EXPECT_NE(host.SettingsDir().find("ZorvekQR"), std::string::npos);
}

TEST_F(SdlHostTest, AudioDevicePullsFromTheCallback) {
    SdlHost host;
    // Atomic because the callback runs on SDL's audio thread while the test reads the counter.
    std::atomic<int> calls{0};
    ASSERT_TRUE(host.OpenAudio(AudioSpec{44100, 2}, [&](std::int16_t* s, int frames) {
        // Two channels mean two samples a frame, so the buffer holds frames * 2 values.
        for (int i = 0; i < frames * 2; ++i)
            s[i] = 0;
        ++calls;
    }));
    // The dummy device pulls in real time; give it a generous moment.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host.LockAudio();
    host.UnlockAudio();
    // The callback refers to a local counter, so the device is closed before the test ends.
    host.CloseAudio();
    EXPECT_GT(calls.load(), 0);
}

TEST_F(SdlHostTest, AWaitingPumpSleepsToItsTickAndAKeyEndsTheSleep) {
    SdlHost host;
    Installed installed(host);
    // Nothing pending: back no sooner than the tick asked for.
    std::uint32_t t0 = host.TickCount();
    host.PumpInputUntil(t0 + 30);
    EXPECT_GE(host.TickCount() - t0, 30u);
    // A tick already passed: no sleep at all.
    t0 = host.TickCount();
    // The target has to be compared by signed distance. With t0 at 3, t0 - 5 wraps to 0xFFFFFFFE
    // and would otherwise look like a very long wait.
    host.PumpInputUntil(t0 - 5);
    EXPECT_LT(host.TickCount() - t0, 1000u);
    // A key pressed while it sleeps ends the sleep, and the key state has it at once.
    (void)GetAsyncKeyState('Z');
    // SDL allows events to be pushed from another thread. The delay gives the main thread time to
    // fall asleep first.
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_Z;
        e.key.keysym.sym = SDLK_z;
        SDL_PushEvent(&e);
    });
    t0 = host.TickCount();
    host.PumpInputUntil(t0 + 20000);
    const std::uint32_t slept = host.TickCount() - t0;
    // A thread must be joined before it is destroyed, or the program is terminated.
    press.join();
    // The key comes after about 20 ms and the full wait is 20000, so 10000 tells the two apart
    // even on a slow machine.
    EXPECT_LT(slept, 10000u);
    // The high bit means that the key is down now. No other pump has run since the wait.
    EXPECT_NE(GetAsyncKeyState('Z') & 0x8000, 0);
}

TEST(SdlPresent, CopiesOnlyWhatChangedAndSaysWhere) {
    // A 7 x 5 picture into a wider one (pitch 9): the changed rectangle, and nothing else touched.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // pixels (x, y) that differ
        SDL_Rect rect;
    };
    // The rectangle is the smallest one around all changes. Changes at rows 1 and 3 of column 5
    // give height 3, with the unchanged row 2 included.
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"one pixel", {{3, 2}}, {3, 2, 1, 1}},
        {"two corners", {{0, 0}, {6, 4}}, {0, 0, 7, 5}},
        {"a column's top and bottom", {{5, 1}, {5, 3}}, {5, 1, 1, 3}},
        {"two pixels of one row", {{1, 4}, {4, 4}}, {1, 4, 4, 1}},
    };
    constexpr int w = 7, h = 5, pitch = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler also lies in columns 7 and 8 of each target row, outside the picture, so a
        // write past the width is noticed.
        std::vector<std::uint32_t> from(w * h), to(pitch * h, 0xABCDEF);
        // Source and target start out equal, with a different value for each pixel, so a copy to
        // the wrong place shows.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                from[y * w + x] = to[y * pitch + x] = 0x100 * y + x;
        for (auto [x, y] : c.changed)
            from[y * w + x] = 0xFF0000;
        std::vector<std::uint32_t> expected = to;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                expected[y * pitch + x] = from[y * w + x];
        PixelRect r{-1, -1, -1, -1};
        const bool any = CopyChangedPixels(from.data(), w, to.data(), pitch, w, h, &r);
        EXPECT_EQ(any, !c.changed.empty());
        // When nothing has changed the rectangle means nothing and is not looked at.
        if (any) {
            EXPECT_EQ(r.x, c.rect.x);
            EXPECT_EQ(r.y, c.rect.y);
            EXPECT_EQ(r.w, c.rect.w);
            EXPECT_EQ(r.h, c.rect.h);
        }
        EXPECT_EQ(to, expected);
    }
}

TEST_F(SdlHostTest, ThePresentedCanvasIsWhatTheWindowShows) {
    SdlHost host;
    Installed installed(host);
    constexpr int w = 411, h = 203;
    host.SetWindowClientSize(w, h);
    host.ShowWindow(true);
    // The host's window is found through SDL's ids, which need not start at 1 again after earlier
    // tests have opened windows.
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 2; !window && id < 16; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(w) * h);
    // Compares row by row because the surface's pitch may be wider than the picture. The surface
    // is fetched anew each time, since SDL replaces it when the window changes size.
    auto shows = [&] {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s || s->w != w || s->h != h) return false;
        for (int y = 0; y < h; ++y)
            if (std::memcmp(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, &canvas[y * w],
                            w * 4) != 0)
                return false;
        return true;
    };
    for (std::size_t i = 0; i < canvas.size(); ++i)
        canvas[i] = static_cast<std::uint32_t>(i * 40503u) & 0xFFFFFF;
    host.Present(canvas.data(), w, h, w);
    EXPECT_TRUE(shows());
    // Only a block 42 wide and 40 high changes. The second comparison still covers the whole
    // window, so the rest must have stayed in place.
    for (int y = 50; y < 90; ++y)
        for (int x = 100; x < 142; ++x)
            canvas[y * w + x] = 0x00FF00;
    host.Present(canvas.data(), w, h, w);
    EXPECT_TRUE(shows());
}

TEST(SdlKeys, VirtualKeys) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        int expected;
    };
    // The key's own symbol decides where it is a Latin letter, and its place on the keyboard where
    // it is not. The keypad depends on NumLock, and a key without a mapping gives 0.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, vk::Left},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, vk::Down},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, vk::Numpad2},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, vk::Numpad8},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, 0, vk::Left},  // NumLock off: the keypad's cursor keys
        {SDL_SCANCODE_KP_6, SDLK_KP_6, 0, vk::Right},
        {SDL_SCANCODE_Z, SDLK_z, 0, 'Z'},
        {SDL_SCANCODE_Y, SDLK_z, 0, 'Z'},  // a German layout: the key that says Z
        {SDL_SCANCODE_X, 0x0447, 0, 'X'},  // a Cyrillic layout: by the key's place
        {SDL_SCANCODE_1, SDLK_1, 0, '1'},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, vk::Delete},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, vk::Escape},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, vk::Return},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, vk::Shift},
        {SDL_SCANCODE_F1, SDLK_F1, 0, 0x70},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, 0},
    };
    for (const Case& c : cases) {
        SDL_Keysym k{c.sc, c.sym, c.mod, 0};
        EXPECT_EQ(SdlHost::VirtualKeyOf(k), c.expected) << SDL_GetScancodeName(c.sc);
    }
}

}  // namespace
