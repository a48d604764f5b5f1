// The real host, on SDL2: one window whose client area is the form's client area, the keyboard
// (numeric keypad included), the mouse, text input through SDL's IME path, the window's close,
// minimise, restore and focus, and an audio device that pulls from the platform's mixer.
//
// A presented canvas goes straight into the window's own picture (SDL's window surface, which the
// desktop shows), and only the rectangle that differs from what it shows already is copied and sent
// on; the window is redrawn from that picture when the desktop asks (exposed, restored). PumpInput(waitMs)
// may block in SDL's event wait for up to waitMs when nothing is pending, and PumpInputUntil until the tick
// the waiting loop names, so the game's polling loops sleep instead of spinning; the tick count it returns is
// the machine's, so no timing the game sees changes.
//
// Mouse buttons come as Windows sends them: a second click within the double-click time is a
// MouseDoubleClick in place of its MouseDown, and every release is a MouseUp.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/host/Host.h"

namespace plat {

class SdlHost : public Host {
  public:
    // Starts SDL's video and events; throws std::runtime_error when there is no display to use.
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    DisplayInfo Display() const override;
    void SetWindowClientSize(int w, int h) override;
    void SetWindowTitle(const std::string& title) override;
    void SetWindowIcon(const std::vector<std::uint32_t>& rgba, int w, int h) override;
    void ShowWindow(bool visible) override;
    void CenterWindow() override;
    void WindowPosition(int& x, int& y) const override;
    void SetWindowPosition(int x, int y) override;
    void Focus() override;
    void Present(const std::uint32_t* pixels, int w, int h, int pitch) override;
    void PresentPart(const std::uint32_t* pixels, int w, int h, int pitch, int px, int py, int pw,
                     int ph) override;
    void ShowCursor(bool visible) override;
    void StartTextInput() override;
    void StopTextInput() override;
    void SetInputSink(InputSink* sink) override { sink_ = sink; }
    void PumpInput(int waitMs) override;
    void PumpInputUntil(std::uint32_t wakeAt) override;
    void PumpInputNow() override;
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms) override;
    void WaitForVerticalBlank() override;
    bool OpenAudio(const AudioSpec& spec, AudioCallback callback) override;
    void CloseAudio() override;
    void LockAudio() override;
    void UnlockAudio() override;
    std::optional<BoxAnswer> ScriptedBoxAnswer(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::string ProgramDir() const override;
    std::string SettingsDir() const override;
    void Record(const std::string&, const std::string&) override {}

    // The virtual key of an SDL key, or 0 for keys the platform does not know (for tests).
    static int VirtualKeyOf(const SDL_Keysym& key);

  private:
    void EnsureWindow();
    void Redraw();
    void Handle(const SDL_Event& e);
    void DrainQueued();
    static void AudioThunk(void* self, Uint8* stream, int len);

    SDL_Window* window_ = nullptr;
    int canvasW_ = 0, canvasH_ = 0;        // the last canvas presented
    SDL_Surface* shownSurface_ = nullptr;  // the window picture that holds it
    int clientW_ = 320, clientH_ = 200;
    int posX_ = SDL_WINDOWPOS_CENTERED, posY_ = SDL_WINDOWPOS_CENTERED;
    bool visible_ = false;
    std::string title_ = "ZorvekQR";
    std::vector<std::uint32_t> icon_;
    int iconW_ = 0, iconH_ = 0;
    InputSink* sink_ = nullptr;
    std::uint64_t lastPump_ = 0;

    bool audioInit_ = false;
    SDL_AudioDeviceID audio_ = 0;
    AudioSpec audioSpec_;
    AudioCallback audioCallback_;
};

}  // namespace plat
