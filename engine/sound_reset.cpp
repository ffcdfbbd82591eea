/*
 * Puts the state that sounding leaves behind back to rest: MIDI channels first, then each voice
 * with its LFO, the two ramps, and the memories of the filters, ensemble and delay.
 */
#include "engine/sound_reset.h"

#include <algorithm>

#include "engine/engine.h"

namespace corvane {

namespace {

void silenceVoice(Voice& voice) {
  voice.state = kVoiceIdle;
  voice.note = 0;
  voice.velocity = 0;
  voice.elapsed = 0;
  voice.pmPhase = 0.0f;
  voice.carrierPhase = 0.0f;
  // Both level arrays hold envelopeCount entries and may be null, so each is checked on its own.
  if (voice.levels != nullptr) std::fill(voice.levels, voice.levels + voice.envelopeCount, 0.0f);
  if (voice.heldLevels != nullptr)
    std::fill(voice.heldLevels, voice.heldLevels + voice.envelopeCount, 0.0f);
}

}  // namespace

void clearSound(PluginCore& core) {
  // Done before the engine check, so the channels are reset even when there is no engine.
  resetMidiChannels(core);
  Engine* engine = core.engine;
  if (engine == nullptr) return;
  for (int v = 0; v < kNumVoices; ++v) {
    silenceVoice(engine->voices[v]);
    engine->voiceLfo[v] = VoiceLfo{};
  }
  engine->gainRamp = kRampAtRest;
  engine->bendRamp = kRampAtRest;
  clearBiquad(engine->highPass);
  clearBiquad(engine->lowPass);
  clearBiquad(engine->bandFilter);
  clearEnsemble(engine->ensemble);
  clearLevelDelay(engine->levelDelayLine);
}

}  // namespace corvane
