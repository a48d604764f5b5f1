// Dx7DSndSupport: the game's layer over DirectSound (sound sets: several copies of one WAV sound, played
// round robin) and over DirectMusic (a small player for standard MIDI files).
//
// Volume, pan and frequency are DirectSound's units: volume in hundredths of a decibel of attenuation
// (0 full, -10000 silence), pan -10000 (left) to 10000 (right), frequency in samples per second with 0 for
// the sound's own rate. Music time is 768 ticks to a quarter note.
//
// Failures are run-time errors (plat::VbError) for the caller's handler; only InitDirectSound and
// InitDirectMusic report their own failure in a message box and return False. Flags: True -1, False 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dmusic/DirectMusic.h"
#include "platform/dmusic/DxEvent.h"
#include "platform/dsound/DirectSound.h"
#include "platform/win/Window.h"

// The copies of one sound. Kept by value; copying the record shares the copies.
struct SoundSet {
    std::vector<std::shared_ptr<plat::DirectSoundBuffer>> Buffers;  // 0..Count-1; null once released
    std::int16_t Count = 0;    // how many plays can overlap; 0 when never loaded
    std::int16_t Current = 0;  // copy started last
};

// A loaded piece of music and the state of its last playing.
struct SegmentTrack {
    std::shared_ptr<plat::DirectMusicSegment> Segment;
    std::shared_ptr<plat::DirectMusicSegmentState> State;
};

// ---- module state ----
extern std::shared_ptr<plat::DirectSound> DSound;  // null until InitDirectSound, after ReleaseDirectSound
extern plat::WaveFormatEx WaveFormat;              // handed to every buffer creation
extern std::int16_t SoundGlobalFocus;              // buffers made from now on sound without the focus
extern std::shared_ptr<plat::DirectMusicPerformance> MusicPerformance;
extern std::shared_ptr<plat::DirectMusicLoader> MusicLoader;

// ---- DirectSound and sound sets ----
std::int16_t InitDirectSound(plat::HWND hWnd, std::int32_t coopLevel);
void ReleaseDirectSound();
void SetWaveFormat(std::int32_t samplesPerSec, std::int32_t bitsPerSample, std::int32_t channels);
void SetSoundGlobalFocus(std::int16_t globalFocus);

SoundSet LoadSoundSet(const std::string& fileName, std::int32_t copies);
SoundSet LoadSoundSetFromResource(const std::string& resourceName, std::int32_t copies,
                                  const std::string& moduleName);
void ReleaseSoundSet(SoundSet& soundSet);

// The next copy, cut off and rewound if it still sounds, played once at full volume, centre, own rate.
void PlaySoundSet(SoundSet& soundSet);
void PlaySoundSetEx(SoundSet& soundSet, std::int32_t volume, std::int32_t pan, std::int32_t frequency);
// As PlaySoundSet, with the values the copy last had.
void PlaySoundSetPlain(SoundSet& soundSet);
// Only for a set of one copy: plays it over and over.
void LoopSoundSet(SoundSet& soundSet);
void LoopSoundSetEx(SoundSet& soundSet, std::int32_t volume, std::int32_t pan, std::int32_t frequency);
// Stops and rewinds every copy.
void StopSoundSet(SoundSet& soundSet);
void SetSoundSetVolume(SoundSet& soundSet, std::int32_t volume);
void SetSoundSetPan(SoundSet& soundSet, std::int32_t pan);
void SetSoundSetFrequency(SoundSet& soundSet, std::int32_t frequency);

// ---- music ----
std::int16_t InitDirectMusic();
void ReleaseDirectMusic();
SegmentTrack LoadMusicSegment(const std::string& fileName);
std::int16_t PlayMusicSegment(SegmentTrack& track, std::int32_t repeats);
std::int16_t StopMusicSegment(SegmentTrack& track);
std::int16_t ResumeMusicSegment(SegmentTrack& track);
std::int16_t ReleaseMusicSegment(SegmentTrack& track);
std::int32_t GetMusicSegmentLength(SegmentTrack& track);
std::int32_t GetMusicSegmentPosition(SegmentTrack& track);
std::int32_t MusicTimeToMs(std::int32_t musicTime);
std::int16_t SetMusicMasterTempo(float tempo);
std::int16_t SetMusicMasterVolume(std::int32_t volume);
// Segment notifications to `eventSink` (called inside the message pump); returns the event handle.
std::int32_t EnableMusicNotify(plat::DirectXEvent* eventSink);
void DisableMusicNotify();
