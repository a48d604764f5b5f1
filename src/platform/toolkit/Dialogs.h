// The toolkit's modal boxes. While open they keep pumping events (timers run, a close is seen).
// On a scripted host they take the script's queued answers instead of waiting for the player.
#pragma once

#include <string>

namespace plat {

// Button and icon flags, as the original's MsgBox took them.
namespace mb {
constexpr int OKOnly = 0, OKCancel = 1;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
}  // namespace mb
// Results.
constexpr int IDOK = 1, IDCANCEL = 2;

// A modal message box; returns IDOK or IDCANCEL. An empty title means the program's title "ZorvekQR".
int MsgBox(const std::string& prompt, int buttons = mb::OKOnly, const std::string& title = {});

// A modal text-input box; OK returns the text typed, Cancel (or closing the box) the empty text.
std::string InputBox(const std::string& prompt, const std::string& title = {}, const std::string& defaultText = {});

}  // namespace plat
