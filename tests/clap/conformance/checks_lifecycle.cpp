// Calls in the orders hosts make them, legal and odd: instances made and
// dropped without playing, activation without processing, processing
// switched on and off, reset and reactivation at other rates, hosts with
// no extensions, two instances side by side.
#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"
#include "tests/clap/conformance/scores.h"

namespace conformance {

namespace {

// Counted in frames, so it is a quarter second at 44100 Hz and otherwise at other rates;
// reactivateAtOtherRates takes rate / 4 for that reason.
constexpr uint64_t kQuarterSecond = 11025;

// A short phrase every check can play: four overlapping notes.
InputEventList phrase(const Instance& instance, uint64_t frames) {
  InputEventList score;
  const int16_t keys[] = {60, 64, 67, 72};
  // The starts are multiples of an eighth of the phrase: with 11025 frames they are 0, 1378, 2756
  // and 4134. All lie in the first half, so a render cut at half the phrase has still started all
  // four notes. The multiplication comes before the division to keep the integer rounding small.
  for (int k = 0; k < 4; ++k)
    addNote(score, instance,
            {static_cast<uint64_t>(k) * frames / 8, frames * 3 / 4, keys[k], 0, 0.8}, k);
  finish(score);
  return score;
}

void createAndDestroy(CheckContext& context) {
  // The instance dies at the end of the loop body, so a round begins after the previous one has
  // been destroyed.
  for (int round = 0; round < 3; ++round) {
    Instance instance(context);
    if (!instance.ready()) return;
  }
  // Two at once, dropped in the order they were made.
  auto first = std::make_unique<Instance>(context);
  // Held by pointer because plain locals would be destroyed in reverse order. Here the first goes
  // while the second is alive, which would upset a plug-in whose instances share state that the
  // first tears down.
  auto second = std::make_unique<Instance>(context);
  first.reset();
  second.reset();
}

void activateWithoutProcessing(CheckContext& context) {
  Instance instance(context);
  if (!instance.ready()) return;
  // 44100 stands at both ends, so the list also returns to a rate used before, after higher and
  // lower ones.
  for (double rate : {44100.0, 48000.0, 96000.0, 22050.0, 44100.0}) {
    if (!context.expect(instance.activate(rate, 1, 1024), cat("activate at ", rate, " failed")))
      return;
    instance.deactivate();
  }
  // After five activations that played nothing, the instance still has to start and take a phrase;
  // the sound is not compared here.
  if (!instance.start()) return;
  instance.render(phrase(instance, kQuarterSecond), kQuarterSecond, {256});
}

void processingToggles(CheckContext& context) {
  Instance instance(context);
  if (!instance.start()) return;
  // Rounds 0, 2 and 4 process one empty block before the next stop, while in rounds 1 and 3 the
  // stop follows the start with no block between.
  for (int round = 0; round < 5; ++round) {
    instance.stopProcessing();
    if (!context.expect(instance.startProcessing(), "start_processing failed after a stop")) return;
    if (round % 2 == 0) instance.process(64, InputEventList());
  }
  Audio audio = instance.render(phrase(instance, kQuarterSecond), kQuarterSecond, {128});
  context.expect(!audio.silent(), "notes after switching processing on and off are silent");
}

// reset silences every voice and clears every delay line: what follows
// sounds as a new instance would.
void resetStartsAfresh(CheckContext& context) {
  // This instance plays nothing until it renders the expected sound below; an earlier render would
  // leave it with a history of its own.
  Instance fresh(context);
  Instance used(context);
  if (!fresh.start() || !used.start()) return;
  const InputEventList score = phrase(used, kQuarterSecond);
  // Half the phrase is 5512 frames, and the last note starts at 4134.
  used.render(score, kQuarterSecond / 2, {512});  // stopped with notes sounding
  used.reset();
  // Both renders take the same score in the same blocks of 512, so a difference points to state
  // that outlived the reset.
  const Audio after = used.render(score, kQuarterSecond, {512});
  const Audio expected = fresh.render(score, kQuarterSecond, {512});
  context.expect(after == expected, cat("after reset the phrase sounds otherwise than in a new ",
                                        "instance: ", after.firstDifference(expected)));
  // reset while active but not processing, then again right after start.
  used.stopProcessing();
  used.reset();
  if (!used.startProcessing()) return;
  used.reset();
  used.render(score, kQuarterSecond, {300});
}

void reactivateAtOtherRates(CheckContext& context) {
  Instance used(context);
  if (!used.start(44100.0, 512)) return;
  // Leaves voices sounding when the first stop comes. There is no reset in this check: stop and
  // start alone have to clear them.
  used.render(phrase(used, kQuarterSecond), kQuarterSecond / 2, {512});
  for (double rate : {96000.0, 22050.0, 48000.0}) {
    used.stop();
    if (!used.start(rate, 1024)) return;
    // Keeps the phrase a quarter second long at the new rate: 24000 frames at 96000 Hz, 5512 at
    // 22050 Hz (5512.5 cut down) and 12000 at 48000 Hz.
    const auto frames = static_cast<uint64_t>(rate / 4);
    const InputEventList score = phrase(used, frames);
    const Audio after = used.render(score, frames, {1024});
    // Made anew for each rate, whereas the used instance carries its history on from round to
    // round.
    Instance fresh(context);
    if (!fresh.start(rate, 1024)) return;
    const Audio expected = fresh.render(score, frames, {1024});
    context.expect(after == expected,
                   cat("reactivated at ", rate, " Hz the phrase sounds otherwise than in a new ",
                       "instance: ", after.firstDifference(expected)));
  }
}

void minimalHost(CheckContext& context) {
  // The false makes the host offer no extension, so the plug-in has to play without any host
  // service beyond the basic interface.
  Instance instance(context, false);
  if (!instance.start()) return;
  const Audio audio = instance.render(phrase(instance, kQuarterSecond), kQuarterSecond, {512});
  context.expect(!audio.silent(), "with a host that offers no extension, notes are silent");
}

void twoInstancesApart(CheckContext& context) {
  Instance alone(context);
  if (!alone.start()) return;
  const InputEventList score = phrase(alone, kQuarterSecond);
  const Audio expected = alone.render(score, kQuarterSecond, {256});

  Instance a(context);
  Instance b(context);
  if (!a.start() || !b.start()) return;
  InputEventList other;
  // The neighbour gets its own notes and parameter changes, so state leaking from it would alter
  // the phrase.
  addRandomNotes(other, b, context.random, kQuarterSecond, 12, 100);
  addRandomParams(other, b, context.random, kQuarterSecond, 20);
  Audio audio;
  // The two take turns block by block, the neighbour first. 11025 frames make 43 blocks of 256 and
  // a last one of 17, which the min cuts to size. The audio gathers in one object across the
  // calls, to be compared whole.
  for (uint64_t at = 0; at < kQuarterSecond; at += 256) {
    const auto frames = static_cast<uint32_t>(std::min<uint64_t>(256, kQuarterSecond - at));
    b.process(frames, other.slice(at, frames));
    a.process(frames, score.slice(at, frames), &audio);
  }
  context.expect(audio == expected, cat("an instance sounds otherwise when another plays beside ",
                                        "it: ", audio.firstDifference(expected)));
}

void spuriousMainThreadCallback(CheckContext& context) {
  Instance instance(context);
  if (!instance.ready()) return;
  // Called once before activation and once more while processing is on, though nothing here shows
  // the plug-in asking for it.
  instance.plugin()->onMainThread(instance.plugin());
  if (!instance.start()) return;
  instance.plugin()->onMainThread(instance.plugin());
  instance.render(phrase(instance, kQuarterSecond), kQuarterSecond, {512});
}

// The smallest blocks an activation allows: one frame each.
void singleFrameBlocks(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 1, 1)) return;
  // 4410 frames are a tenth of a second and take 4410 process calls; the phrase is shortened to
  // match, its last note starting at frame 1653.
  const Audio audio = instance.render(phrase(instance, 4410), 4410, {1});
  context.expect(!audio.silent(), "notes in one-frame blocks are silent");
}

}  // namespace

// The check functions have internal linkage, so a new one runs only if it is listed here. Entries
// are appended, which leaves those already in the vector in place.
void addLifecycleChecks(std::vector<Check>& checks) {
  checks.insert(
      checks.end(),
      {
          {"lifecycle-create-destroy", "instances made, initialised and destroyed without playing",
           createAndDestroy},
          {"lifecycle-activate-without-processing", "activation and deactivation at several rates",
           activateWithoutProcessing},
          {"lifecycle-processing-toggles", "start and stop processing repeatedly",
           processingToggles},
          {"process-reset", "reset silences everything: what follows sounds as in a new instance",
           resetStartsAfresh},
          {"process-reactivate", "reactivation at other rates sounds as a new instance",
           reactivateAtOtherRates},
          {"lifecycle-minimal-host", "a host without extensions", minimalHost},
          {"lifecycle-two-instances", "instances do not hear each other", twoInstancesApart},
          {"lifecycle-spurious-callback", "on_main_thread without a request",
           spuriousMainThreadCallback},
          {"process-single-frame-blocks", "min = max = 1 frame", singleFrameBlocks},
      });
}

}  // namespace conformance
