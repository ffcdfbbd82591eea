// One program: the exact 328-byte record that host chunks carry byte for byte.
// Changing this layout breaks every saved project, so each offset is pinned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/units.h"
#include "dsp/wave_component.h"

namespace corvane {

struct EnvelopeParams {
  int8_t keySplit;    // note at which key scaling is neutral
  int8_t keyScaling;  // tenths; -128 reads as -100
  int8_t levels[5];   // percent: start, peak, after first decay, sustain, release end
  uint8_t padding;
  int32_t times[4];     // ms: rise, hold, first decay, second decay
  int32_t releaseTime;  // ms
};

static_assert(sizeof(EnvelopeParams) == 28);
static_assert(offsetof(EnvelopeParams, keyScaling) == 1);
static_assert(offsetof(EnvelopeParams, levels) == 2);
static_assert(offsetof(EnvelopeParams, times) == 8);
static_assert(offsetof(EnvelopeParams, releaseTime) == 24);

constexpr int32_t kRecordFormat = 1;
constexpr int32_t kRecordSize = 328;
constexpr int kNumPrograms = 20;
constexpr int kMagicLength = 32;
constexpr int kProgramNameLength = 32;

struct ProgramRecord {
  int32_t recordFormat;     // 1
  char magic[32];           // "quv417(Corvane)", zero padded
  int32_t recordSize;       // 328
  int32_t recordSizeCheck;  // ~recordSize, -329
  char name[32];
  int8_t windowAmount;
  int8_t modDepth;
  int8_t lfoRate;
  int8_t lfoDepth;
  float bandFreq;
  int8_t crossMix;
  int8_t delayTime;
  int8_t velTimeAmount;
  int8_t attackScale;
  int8_t sustainStretch;
  uint8_t padding[3];
  float hpfFreq;
  float lpfFreq;
  WaveComponent carrierComponents[3];
  WaveComponent modulatorComponent;
  EnvelopeParams envelopes[3];  // amplitude, pitch, modulation depth
};

static_assert(sizeof(ProgramRecord) == kRecordSize);
static_assert(offsetof(ProgramRecord, recordFormat) == 0);
static_assert(offsetof(ProgramRecord, magic) == 4);
static_assert(offsetof(ProgramRecord, recordSize) == 36);
static_assert(offsetof(ProgramRecord, recordSizeCheck) == 40);
static_assert(offsetof(ProgramRecord, name) == 44);
static_assert(offsetof(ProgramRecord, windowAmount) == 76);
static_assert(offsetof(ProgramRecord, modDepth) == 77);
static_assert(offsetof(ProgramRecord, lfoRate) == 78);
static_assert(offsetof(ProgramRecord, lfoDepth) == 79);
static_assert(offsetof(ProgramRecord, bandFreq) == 80);
static_assert(offsetof(ProgramRecord, crossMix) == 84);
static_assert(offsetof(ProgramRecord, delayTime) == 85);
static_assert(offsetof(ProgramRecord, velTimeAmount) == 86);
static_assert(offsetof(ProgramRecord, attackScale) == 87);
static_assert(offsetof(ProgramRecord, sustainStretch) == 88);
static_assert(offsetof(ProgramRecord, padding) == 89);
static_assert(offsetof(ProgramRecord, hpfFreq) == 92);
static_assert(offsetof(ProgramRecord, lpfFreq) == 96);
static_assert(offsetof(ProgramRecord, carrierComponents) == 100);
static_assert(offsetof(ProgramRecord, modulatorComponent) == 208);
static_assert(offsetof(ProgramRecord, envelopes) == 244);

// The twenty factory programs as fixed data. Their header fields are zero here;
// the engine writes the header into every record it holds.
extern const ProgramRecord kFactoryPrograms[kNumPrograms];

// Writes the four header fields (format 1, magic, size 328, check -329).
void stampRecordHeader(ProgramRecord& record);

}  // namespace corvane
