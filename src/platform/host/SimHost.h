// The simulated host, for tests and headless runs.
//
// Nothing here touches the machine. The clock is virtual: Sleep(n) advances it n ms, every waiting pump
// (DoEvents) by a small fixed step, the vertical-blank wait to the next 60 Hz boundary, so the game's
// busy waits end and a whole game runs in seconds. Input comes from a script or from the test's own
// calls, each taking effect at a virtual time. Everything the program shows or plays is recorded:
// presented frames (count, time, size, hash; the pixels of the latest one), sounds, boxes and their
// answers, settings writes and how the program ended, one log line per event.
//
// A default SimHost is ready for unit tests: a 32-bit 1920 x 1080 display at 96 dpi, a fixed start
// tick, the program folder beside the running executable (or its parent, where the build tree keeps
// data/), a fresh temporary settings folder, no input and an audio device that mixes as time passes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/BoxDescription.h"
#include "platform/host/Host.h"

namespace plat {

// Thrown out of the host's clock and box calls when a simulated run must stop before the program ends
// by itself. Deliberately not a std::exception, so the program's own handlers let it through.
struct SimStop {
    enum class Reason { TimeLimit, NoBoxAnswer, Interrupted };
    Reason reason;
    std::string message;
};

struct SimFrame {
    std::uint64_t index = 0;  // 1, 2, 3 ... in the order presented
    std::uint64_t time = 0;   // ms since the SimHost started
    int width = 0, height = 0;
    std::uint64_t hash = 0;  // of the visible pixels (the unused top byte is ignored)
};

struct SimBox {
    std::string kind;  // "msgbox" or "inputbox"
    std::string text, title, icon, buttons, defaultText;
    bool ok = false;         // the answer: OK or Cancel
    bool closed = false;     // met by a click on the main window's close box instead
    std::string answerText;  // inputbox: what it gave back
    std::uint64_t time = 0;
    bool scripted = true;  // answered from the queue (false: the toolkit drew it and took real input)
};

// One timed line of a script.
struct SimStep {
    enum class Kind { KeyDown, KeyUp, KeyTap, Event, MsgBoxAnswer, InputBoxAnswer, SaveWindow };
    Kind kind = Kind::KeyTap;
    std::uint64_t at = 0;  // ms since the start of the run
    int key = 0;           // virtual key
    HostEvent event{HostEvent::Type::Close, {}, 0, 0, 1, -1};
    bool ok = true;           // box answers
    bool useDefault = false;  // inputbox OK without typing: the box's default text
    bool close = false;       // box answers: the window's close box is clicked while the box is open
    std::string text;         // inputbox text, or the file of SaveWindow
    int line = 0;             // where it came from in the script, for messages
};

// A parsed script (the format is in docs/SIM.md).
struct SimScript {
    std::vector<SimStep> steps;
    bool runToEnd = false;               // "run": until the program ends
    std::optional<std::uint64_t> until;  // "run until T", or the time of the last line
    std::optional<DisplayInfo> display;  // "display ..."
    bool audio = true;                   // "audio none" turns the device off
    struct Setting {
        std::string section, key, value;
    };
    std::vector<Setting> settings;  // "setting SECTION KEY VALUE": stored before the program starts
};

// Parses a script; throws std::runtime_error("line N: ...") on a bad line.
SimScript ParseSimScript(std::string_view text);
// Virtual key of a script key name ("Left", "Num2", "Z", "Del", "Esc"...), case-insensitive; -1 if unknown.
int SimKeyByName(std::string_view name);
std::string SimKeyName(int virtualKey);

// How the runner tells an error report from a normal end: the last thing the program showed was a
// warning or stop box (ReportError, the start-up's failure messages) or the runtime's report of an
// unhandled error. It is told every log line as it is made (SimHost::onLine), so no log need be kept.
class SimErrorReportWatch {
  public:
    void See(const std::string& line);
    bool EndedOnErrorReport() const { return errorReport_; }

  private:
    bool errorReport_ = false;
};

// The application name the game keeps its settings under; "setting" lines store there.
inline constexpr char kSimSettingsApp[] = "ZorvekQR";

// Asks every SimHost to stop its run at its next clock step (SimStop Interrupted). Safe to call from
// a signal handler: the runner uses it so that a run ended by a signal still unwinds and cleans up.
void InterruptSimRuns();

// Writes w x h XRGB8888 pixels (pitch in pixels) as an RGB PNG file; false on failure.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int w, int h, int pitch);

class SimHost : public Host {
  public:
    SimHost();
    ~SimHost() override;
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // ---- set-up ----
    // A display of 8, 16 (5-6-5, or 5-5-5 with rgb555), 24 or 32 bits per pixel, 1920 x 1080 at 96 dpi.
    static DisplayInfo DisplayOf(int bitsPerPixel, bool rgb555 = false);
    void SetDisplay(const DisplayInfo& display) { display_ = display; }
    void SetAudioAvailable(bool available) { audioAvailable_ = available; }
    // When on (the default), the open audio device pulls its samples as virtual time passes, as a
    // real device would; off, samples are pulled only by PullAudio.
    void SetAudioFollowsClock(bool on) { audioFollowsClock_ = on; }
    void SetProgramDir(std::string dir) { programDir_ = std::move(dir); }
    void SetSettingsDir(std::string dir) { settingsDir_ = std::move(dir); }
    // The tick count now (its low 32 bits are GetTickCount); a test may start near the wrap.
    void SetClock(std::uint64_t tick);
    void SetPumpStep(std::uint32_t ms) { pumpStep_ = ms; }
    // The run stops (SimStop TimeLimit) when the clock reaches this many ms since the start.
    void SetTimeLimit(std::optional<std::uint64_t> elapsedMs) { timeLimit_ = elapsedMs; }
    // With no answer queued, let the toolkit draw the box and take scripted keys, text and clicks
    // instead of stopping the run.
    void SetInteractiveBoxes(bool on) { interactiveBoxes_ = on; }
    // Also writes every presented frame as DIR/frame-NNNNNN.png.
    void SetFrameDir(std::string dir) { frameDir_ = std::move(dir); }
    // Also writes each log line to this file as it happens (the runner's log).
    void SetLogFile(std::FILE* file) { logFile_ = file; }
    // Off: the log lines, frames, boxes and records are only streamed (log file, OnLine), not kept,
    // so a long run's memory stays flat; Log(), Frames(), Boxes() and Records() then stay empty.
    void SetKeepRecords(bool on) { keepRecords_ = on; }
    // Called with every log line as it is made.
    std::function<void(const std::string& line)> onLine;
    // Takes the script's steps, display and audio, and its end as the time limit, and stores its
    // settings (before the program starts, so they are not logged as the program's writes).
    void Load(const SimScript& script);

    // ---- clock ----
    std::uint64_t Now() const { return now_; }
    std::uint64_t Elapsed() const { return now_ - start_; }
    void Advance(std::uint64_t ms);

    // ---- input: takes effect at the next pump or key poll ----
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    void TapKey(int virtualKey);  // down and up together: seen as pressed since the last poll
    void Post(const HostEvent& event);
    void Post(HostEvent::Type type) { Post(HostEvent{type, {}, 0, 0, 1, -1}); }
    void Close() { Post(HostEvent::Type::Close); }
    void Minimize() { Post(HostEvent::Type::Minimize); }
    void Restore() { Post(HostEvent::Type::Restore); }
    void DoubleClickList(int index);
    void TypeText(const std::string& text);  // text input (for an interactive box)
    void Click(int x, int y);                // press and release of the left button
    // A step at its own time (ms since the start); steps at one time keep the order they came in.
    void Schedule(SimStep step);

    // ---- box answers, consumed in order when a box opens ----
    void AnswerMsgBox(bool ok);
    void AnswerInputBox(const std::string& text);  // typed, then OK
    void AcceptInputBox();                         // OK on the default text
    void CancelInputBox();
    // The next box of that kind is met by a click on the window's close box while it is open.
    void CloseMsgBox();
    void CloseInputBox();
    // The box of this kind that opens now is met by the close instead of the answer queued for it.
    void CloseBoxInstead(const std::string& kind);
    std::size_t PendingMsgBoxAnswers() const { return msgAnswers_.size(); }
    std::size_t PendingInputBoxAnswers() const { return inputAnswers_.size(); }

    // ---- what the program did ----
    const std::vector<SimFrame>& Frames() const { return frames_; }
    std::uint64_t FrameCount() const { return frameCount_; }
    // The latest presented picture (XRGB8888, WindowWidth() per row); empty before the first.
    const std::vector<std::uint32_t>& WindowPixels() const { return pixels_; }
    int WindowWidth() const { return pixelsW_; }
    int WindowHeight() const { return pixelsH_; }
    std::uint32_t PixelAt(int x, int y) const;
    bool SaveWindowPng(const std::string& path) const;
    const std::vector<SimBox>& Boxes() const { return boxes_; }
    // Every event as one line: "<ms since start> <kind> <detail>".
    const std::vector<std::string>& Log() const { return log_; }
    // The details of the Record calls of one kind ("sound", "settings", "end"...).
    std::vector<std::string> Records(std::string_view kind) const;
    // The last SimStop this host threw, if any (the runner reports it even if the program swallowed it).
    const std::optional<SimStop>& LastStop() const { return lastStop_; }

    bool WindowVisible() const { return visible_; }
    int ClientWidth() const { return clientW_; }
    int ClientHeight() const { return clientH_; }
    const std::string& Title() const { return title_; }
    bool CursorVisible() const { return cursorVisible_; }
    bool TextInputActive() const { return textInput_; }

    // ---- audio ----
    bool AudioOpen() const { return audioOpen_; }
    const AudioSpec& OpenedAudioSpec() const { return audioSpec_; }
    // Calls the audio callback for `frames` frames and returns the interleaved S16 samples
    // (empty when no device is open).
    std::vector<std::int16_t> PullAudio(int frames);
    std::uint64_t AudioFramesPulled() const { return audioFramesPulled_; }

    // ---- Host ----
    DisplayInfo Display() const override { return display_; }
    void SetWindowClientSize(int w, int h) override;
    void SetWindowTitle(const std::string& title) override;
    void SetWindowIcon(const std::vector<std::uint32_t>& rgba, int w, int h) override;
    void ShowWindow(bool visible) override;
    void CenterWindow() override;
    void WindowPosition(int& x, int& y) const override;
    void SetWindowPosition(int x, int y) override;
    void Focus() override;
    void Present(const std::uint32_t* pixels, int w, int h, int pitch) override;
    void ShowCursor(bool visible) override;
    void StartTextInput() override;
    void StopTextInput() override;
    void SetInputSink(InputSink* sink) override { sink_ = sink; }
    void PumpInput(int waitMs) override;
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms) override;
    void WaitForVerticalBlank() override;
    bool OpenAudio(const AudioSpec& spec, AudioCallback callback) override;
    void CloseAudio() override;
    void LockAudio() override { audioLock_.lock(); }
    void UnlockAudio() override { audioLock_.unlock(); }
    std::optional<BoxAnswer> ScriptedBoxAnswer(const std::string& kind,
                                               const std::string& description) override;
    std::string ProgramDir() const override { return programDir_; }
    std::string SettingsDir() const override { return settingsDir_; }
    void Record(const std::string& kind, const std::string& detail) override;

  private:
    struct Answer {
        bool ok = true;
        bool useDefault = false;
        std::string text;
        bool close = false;
    };
    void Line(const std::string& kind, const std::string& detail);
    void Deliver();
    void Apply(const SimStep& step);
    void Spin();
    void CheckLimit();
    void PullWithClock(std::uint64_t ms);
    void RecordBox(const std::string& kind, const BoxDescription& d, bool ok, const std::string& text,
                   bool scripted, bool closed = false);

    DisplayInfo display_;
    bool audioAvailable_ = true;
    bool audioFollowsClock_ = true;
    std::string programDir_, settingsDir_, tempRoot_;
    std::uint64_t now_, start_;
    std::uint32_t pumpStep_ = 1;
    std::optional<std::uint64_t> timeLimit_;
    bool stopped_ = false;
    bool interactiveBoxes_ = false;
    std::string frameDir_;
    std::FILE* logFile_ = nullptr;
    bool keepRecords_ = true;
    std::uint64_t frameCount_ = 0;
    unsigned spinCalls_ = 0;
    std::optional<SimStop> lastStop_;

    InputSink* sink_ = nullptr;
    std::deque<SimStep> steps_;
    std::deque<Answer> msgAnswers_, inputAnswers_;

    std::vector<SimFrame> frames_;
    std::vector<std::uint32_t> pixels_;
    int pixelsW_ = 0, pixelsH_ = 0;
    std::vector<SimBox> boxes_;
    std::vector<std::string> log_;
    std::vector<std::pair<std::string, std::string>> records_;

    bool visible_ = false;
    int clientW_ = 0, clientH_ = 0, posX_ = 0, posY_ = 0;
    std::string title_;
    bool cursorVisible_ = true, textInput_ = false;

    bool audioOpen_ = false;
    AudioSpec audioSpec_;
    AudioCallback audioCallback_;
    std::recursive_mutex audioLock_;
    std::uint64_t audioDebt_ = 0;  // ms x rate not yet pulled
    std::uint64_t audioFramesPulled_ = 0;
    std::vector<std::int16_t> audioScratch_;
};

}  // namespace plat
