// MIDI status codes, controller numbers and data-byte factors of the one MIDI
// decoder (engine/midi.cpp: channel records and voices).
#pragma once

#include <cstdint>

namespace corvane {

constexpr int32_t kNoteOff = 0x80;
constexpr int32_t kNoteOn = 0x90;
constexpr int32_t kController = 0xB0;
constexpr int32_t kPitchBend = 0xE0;
constexpr int32_t kSystem = 0xF0;  // system messages: never acted on

// Controller numbers the instrument answers.
constexpr int kControllerDataEntry = 6;
constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;
constexpr int kControllerExpression = 11;
constexpr int kControllerModulation = 20;  // the current program's modulation depth
constexpr int kControllerAttack = 21;      // the current program's attack scale
constexpr int kControllerRpnLsb = 100;
constexpr int kControllerRpnMsb = 101;
constexpr int kControllerAllSoundOff = 120;
constexpr int kControllerAllNotesOff = 123;

constexpr float kInv127 = 1.0f / 127.0f;  // a data byte as 0..1
constexpr float kInv12 = 1.0f / 12.0f;    // semitones to octaves

}  // namespace corvane
