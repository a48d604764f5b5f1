// Result codes of the sound and music objects, COM style: 0 is success, failures are negative 32-bit
// values. The game's sound module turns a failure into a run-time error with ThrowIfFailed, the way the
// original's object layer raised a failed call as an error carrying the code.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT DS_OK = 0;

// General failures.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_FILENOTFOUND = static_cast<HRESULT>(0x80070002u);  // no such file or resource

// Sound buffers.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);   // no usable audio device
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);  // not a WAV we can read
constexpr HRESULT DSERR_CONTROLUNAVAIL =
    static_cast<HRESULT>(0x8878001Eu);  // buffer made without that control
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

// Music.
constexpr HRESULT DMUS_E_INVALIDFILE = static_cast<HRESULT>(0x88781171u);   // not a standard MIDI file
constexpr HRESULT DMUS_E_OUT_OF_RANGE = static_cast<HRESULT>(0x88781181u);  // music time past the segment
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781182u);      // performance not set up / closed
constexpr HRESULT DMUS_E_NOT_FOUND = static_cast<HRESULT>(0x88781183u);     // nothing to answer (no tempo)
constexpr HRESULT DMUS_E_NO_SOUNDFONT = static_cast<HRESULT>(0x88781184u);  // the synthesizer's instruments

inline bool Failed(HRESULT hr) {
    return hr < 0;
}

// The runtime's error number for a failed call: a missing file is "file not found" (53), no memory is
// "out of memory" (7), a bad argument "invalid procedure call" (5); anything else keeps its code.
int ErrorNumberOf(HRESULT hr);

// Raises the run-time error for a failed call; `what` names the call for the error text.
void ThrowIfFailed(HRESULT hr, const std::string& what);

}  // namespace plat
