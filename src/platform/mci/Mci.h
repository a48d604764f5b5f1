// Our stand-in for the media control interface's command strings, for the one movie the game plays.
//
//   open <file> [type <name>] alias <name> [parent <hwnd>] [style child|popup|overlapped|<n>] [wait]
//   put <alias> window at <left> <top> <width> <height> [wait]
//   play <alias> [from <ms>] [to <ms>] [wait]
//   pause|resume|stop <alias> [wait]      close <alias>|all [wait]
//   status <alias> mode|length|position|ready
//
// Words are separated by blanks; a word in double quotes may hold blanks (a file path, say). Keywords
// and aliases are case-insensitive. "notify" is accepted and ignored: no notifications are sent.
//
// A movie opened with a parent plays in a child window of it: the window appears at play, at the
// place "put ... window at" gave it (at first the movie's own size at the parent's top left), and
// its pictures are drawn onto the parent window's canvas. Decoding runs on a worker thread; the
// pictures are put on the canvas on the caller's thread whenever the clock is spent in Sleep or a
// message pump, so a movie keeps moving while the game sleeps, and on the simulated host the same
// run shows the same pictures at the same virtual times. The sound goes into the mixer of the audio
// device that is open (none: the movie is silent).
//
// Commands come from the one game thread. Every command is logged on the host ("mci").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/Window.h"

namespace plat {

using MCIERROR = std::uint32_t;  // 0 = done

// Our error codes. The game never looks at them; tests and the log do.
namespace mcierr {
constexpr MCIERROR None = 0;
constexpr MCIERROR UnrecognizedCommand = 301;
constexpr MCIERROR UnrecognizedKeyword = 302;
constexpr MCIERROR MissingParameter = 303;
constexpr MCIERROR BadInteger = 304;
constexpr MCIERROR UnterminatedQuote = 305;
constexpr MCIERROR NoSuchDevice = 306;  // no device open under that alias
constexpr MCIERROR DuplicateAlias = 307;
constexpr MCIERROR FileNotFound = 308;
constexpr MCIERROR CannotPlayFile = 309;  // not a movie we can decode
constexpr MCIERROR OutOfRange = 310;      // from / to beyond the movie, or from after to
constexpr MCIERROR UnsupportedFunction = 311;
constexpr MCIERROR NoWindow = 312;          // a parent that is no window
constexpr MCIERROR ConflictingFlags = 313;  // two values for one keyword
}  // namespace mcierr

// Sends one command string. A command that answers (status) writes its answer into returnString, cut
// to returnLength - 1 bytes and ended by a zero; others leave it empty. A null returnString or a
// length of 0 takes no answer. No notifications are sent, so callback is not used.
MCIERROR mciSendString(std::string_view command, char* returnString, unsigned returnLength, HWND callback);

// A short English description of an error code, for logs.
std::string MciErrorText(MCIERROR code);

// Shows on the canvas what the playing movies have due at tick `now` and returns the ms until one
// of them has its next picture due (0 when none plays). Sleep and the message pump call it.
std::uint32_t PresentMovies(std::uint32_t now);

// How many devices are open (tests).
int OpenMovieDevices();

}  // namespace plat
