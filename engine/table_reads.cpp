#include "engine/table_reads.h"

#include <chrono>
#include <cstring>

namespace corvane {

namespace {

constexpr int32_t kTimedTable = 441;  // the table length at 44.1 kHz
constexpr int kPassesPerTurn = 16;
constexpr int kTurns = 7;

// Eight voices held in their sustain at spread phases: the envelopes are
// constant, so the time goes to the phases and the table reads.
void holdChord(VoiceScratch& s, const float* table) {
  std::memset(&s.lanes, 0, sizeof s.lanes);
  VoiceLanes& v = s.lanes;
  for (int j = 0; j < kLanes; ++j) {
    v.voiceOf[j] = static_cast<int8_t>(j);
    v.active[j] = v.held[j] = -1;
    v.elapsed[j] = 100000;
    v.usPerSample[j] = 22.675737f;
    v.pmPhase[j] = 13.0f + 51.0f * static_cast<float>(j);
    v.carrierPhase[j] = 29.0f + 47.0f * static_cast<float>(j);
    v.lfoPhase[j] = 7.0f * static_cast<float>(j);
    v.lfoStep[j] = -0.05f;
    v.noteStep[j] = 1.3f + 0.4f * static_cast<float>(j);
    v.velocity[j] = 100.0f;
    for (LaneEnvelope& e : v.envelopes) {
      e.keyFactor[j] = 1.0f;
      for (int k = 0; k < 4; ++k) e.inverseDurations[k][j] = 1.0f;
      for (float* level : {e.levels[1], e.levels[2], e.levels[3], e.heldLevel, e.level})
        level[j] = 1.0f;
      e.releaseEnd[j] = 1e9f;
    }
  }
  v.curve = table;
  v.curveSize = kTimedTable;
  v.carrier = v.modulator = v.lfo = table;
  v.tableLength = kTimedTable;
  v.modDepth = 40.0f;
  v.lfoDepth = 20.0f;
  for (int32_t k = 0; k < kLaneBlock; ++k) s.bend[k] = s.gain[k] = 1.0f;
}

double secondsFor(VoicePass pass, VoiceScratch& scratch, float* mix) {
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kPassesPerTurn; ++k) pass(scratch, 0, kPassLength, mix);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TableReads fasterTableReads(VoicePass gathers, VoicePass loads) {
  // Static: the scratch is too large for a thread's stack, and the choice is
  // made once per process.
  static VoiceScratch scratch;
  static float table[kTimedTable + 1];
  static float mix[kPassLength];
  for (int32_t i = 0; i <= kTimedTable; ++i) table[i] = static_cast<float>(i % 7) * 0.125f;
  holdChord(scratch, table);
  double best[2] = {1e30, 1e30};
  for (int turn = 0; turn < kTurns; ++turn) {
    const double g = secondsFor(gathers, scratch, mix);
    const double l = secondsFor(loads, scratch, mix);
    if (turn == 0) continue;  // caches and clocks settle
    best[0] = g < best[0] ? g : best[0];
    best[1] = l < best[1] ? l : best[1];
  }
  return best[1] < best[0] ? TableReads::loads : TableReads::gathers;
}

}  // namespace corvane
