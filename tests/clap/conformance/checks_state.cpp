// State: refused loads change nothing, saves are reproducible byte for byte
// however the host's streams cut the bytes, and a state loaded into a new
// instance sounds as the instance it came from.
#include <algorithm>
#include <cmath>

#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"
#include "tests/clap/conformance/scores.h"
#include "tests/clap/conformance/streams.h"

namespace conformance {

namespace {

// Counted in sample frames: 22050 is half a second at the 44100 Hz that the sound checks start
// with.
constexpr uint64_t kHalfSecond = 22050;

// The order matters: the extension is asked for only once the instance is ready. Callers return
// quietly on false, so a plug-in without the state extension does not fail these checks for
// lacking it.
bool hasState(Instance& instance) {
  return instance.ready() && instance.extension<clap::PluginState>(clap::kExtState) != nullptr;
}

// An instance moved away from its defaults: every parameter at a random value.
void moveAway(Instance& instance, std::mt19937& random) {
  InputEventList values;
  // Read-only parameters are left out because a host may not set them. The values go in through
  // flush, so this also works on an instance that was never started.
  for (const clap::ParamInfo& info : instance.params())
    if ((info.flags & clap::kParamIsReadonly) == 0)
      values.param(0, info.id, randomValue(info, random));
  instance.flush(values);
}

std::vector<uint8_t> randomBytes(std::mt19937& random, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// A refused load must leave the state as it was; either way the instance
// must still play.
void expectRefusalChangesNothing(CheckContext& context, Instance& instance,
                                 const std::vector<uint8_t>& bytes, const std::string& what,
                                 uint64_t step = 0) {
  // Both snapshots are taken anew on every call. An earlier input may have been accepted and
  // changed the instance, so the state to preserve is the present one and not the first.
  const std::vector<uint8_t> before = instance.save();
  const std::vector<double> values = instance.paramValues();
  if (!instance.load(bytes, step)) {
    context.expect(instance.save() == before,
                   cat("a refused load of ", what, " changed the state"));
    // The live values are compared as well as the saved bytes, since a half-done load could
    // disturb one and leave the other as it was.
    context.expect(instance.paramValues() == values,
                   cat("a refused load of ", what, " changed a parameter"));
  } else {
    // What was taken must itself save and load reproducibly.
    const std::vector<uint8_t> taken = instance.save();
    // A separate instance takes the accepted state, so what it saves can only come from those
    // bytes and not from anything left in the first instance.
    Instance other(context);
    if (other.ready() && other.load(taken))
      context.expect(other.save() == taken,
                     cat("after accepting ", what, " the saved state does not reproduce"));
  }
}

void invalidEmpty(CheckContext& context) {
  Instance instance(context);
  if (!hasState(instance)) return;
  moveAway(instance, context.random);
  const std::vector<uint8_t> before = instance.save();
  context.expect(!instance.load({}), "a load of an empty stream succeeded");
  context.expect(instance.save() == before, "a load of an empty stream changed the state");
}

void invalidRandom(CheckContext& context) {
  Instance instance(context);
  if (!hasState(instance)) return;
  // One instance takes all the sizes in turn, from a single byte up to 1u << 20, which is 1048576
  // bytes. Damage left by one load can therefore show up in a later one.
  for (size_t size : {1u, 7u, 44u, 100u, 1000u, 4096u, 65536u, 1u << 20}) {
    const std::vector<uint8_t> bytes = randomBytes(context.random, size);
    expectRefusalChangesNothing(context, instance, bytes, cat(size, " random bytes"));
  }
  // The rendered audio is not compared with anything; the point is that the instance can still
  // start and play after all those loads.
  if (!instance.start()) return;
  InputEventList score;
  addRandomNotes(score, instance, context.random, kHalfSecond, 6);
  instance.render(score, kHalfSecond, {512});
}

void readError(CheckContext& context) {
  Instance source(context);
  Instance target(context);
  if (!hasState(source) || !target.ready()) return;
  moveAway(source, context.random);
  const std::vector<uint8_t> saved = source.save();
  // The extension is called directly because this check needs a stream that fails at a chosen
  // byte, which instance.load has no argument for.
  const auto* state = target.extension<clap::PluginState>(clap::kExtState);
  const std::vector<uint8_t> before = target.save();
  // For a state of 1000 bytes the stream fails at 0, 1 and 500: before anything is read, just
  // after the start, and when half of the data may already have been taken in. The last case
  // catches a load that applies values while it is still reading.
  for (uint64_t failAt : {uint64_t{0}, uint64_t{1}, uint64_t{saved.size() / 2}}) {
    MemoryInputStream stream(saved, 0, failAt);
    context.expect(!state->load(target.plugin(), stream.record()),
                   cat("a load whose stream failed at byte ", failAt, " succeeded"));
    context.expect(target.save() == before,
                   cat("a load whose stream failed at byte ", failAt, " changed the state"));
  }
}

// Save twice, load into a new instance, save again: the same bytes, the same
// values, with streams that move everything at once or a few bytes a call.
void reproducible(CheckContext& context) {
  Instance source(context);
  if (!hasState(source)) return;
  moveAway(source, context.random);
  const std::vector<uint8_t> saved = source.save();
  if (!context.expect(!saved.empty(), "save wrote nothing")) return;
  // This catches bytes that vary without any change of state, such as a time stamp or the order of
  // a hashed container.
  context.expect(source.save() == saved, "two saves in a row differ");
  // Step 0 moves everything at once; the others force short transfers. With step 3 a four-byte
  // number arrives as 3 and 1 bytes, and with 331 a state of 1000 bytes takes 331, 331, 331 and 7.
  // A plug-in has to loop until all its bytes are through.
  for (uint64_t step : {uint64_t{0}, uint64_t{1}, uint64_t{3}, uint64_t{7}, uint64_t{331}}) {
    context.expect(source.save(step) == saved,
                   cat("a save ", step, " bytes per write differs from one at once"));
    // Each step gets its own new instance, so a load that does nothing cannot pass on values left
    // by the step before.
    Instance copy(context);
    if (!copy.ready()) return;
    if (!context.expect(copy.load(saved, step),
                        cat("a new instance refuses the state read ", step, " bytes at a time")))
      continue;
    context.expect(copy.paramValues() == source.paramValues(),
                   cat("after a load ", step, " bytes per read, the values differ"));
    context.expect(copy.save() == saved,
                   cat("the state loaded ", step, " bytes per read saves other bytes"));
  }
}

void truncatedAndDamaged(CheckContext& context) {
  Instance source(context);
  Instance target(context);
  if (!hasState(source) || !target.ready()) return;
  moveAway(source, context.random);
  const std::vector<uint8_t> saved = source.save();
  // An empty state would make saved.size() - 1 wrap round to a huge number in the range below.
  if (saved.empty()) return;
  // Both ends of the range are included, so the result is always a valid index. Used as a length
  // for a cut, it can also be 0, an empty stream.
  std::uniform_int_distribution<size_t> position(0, saved.size() - 1);
  std::vector<size_t> cuts = {1, saved.size() / 2, saved.size() - 1};
  for (int k = 0; k < 6; ++k) cuts.push_back(position(context.random));
  for (size_t cut : cuts) {
    std::vector<uint8_t> shorter(saved.begin(), saved.begin() + static_cast<ptrdiff_t>(cut));
    expectRefusalChangesNothing(context, target, shorter, cat("the state cut to ", cut, " bytes"),
                                5);
  }
  for (int k = 0; k < 12; ++k) {
    std::vector<uint8_t> damaged = saved;
    // The mask walks through bits 0 to 7 and then 0 to 3 again over the 12 rounds. It is never
    // zero, so the exclusive or is sure to change the byte: 0x41 with bit 0 becomes 0x40.
    damaged[position(context.random)] ^= static_cast<uint8_t>(1u << (k % 8));
    expectRefusalChangesNothing(context, target, damaged, "the state with one bit changed");
  }
  std::vector<uint8_t> longer = saved;
  // Either answer is allowed for trailing bytes: a refusal must change nothing, and an accepted
  // load must lead to a state that reproduces.
  longer.resize(saved.size() + 100, 0xAB);
  expectRefusalChangesNothing(context, target, longer, "the state with bytes appended");
  if (!target.start()) return;
  InputEventList score;
  addRandomNotes(score, target, context.random, kHalfSecond, 6);
  target.render(score, kHalfSecond, {512});
}

// A saved state in a new instance gives the sound of the instance it came
// from: the host's way of duplicating a track and of reopening a project.
void soundSurvivesSave(CheckContext& context) {
  Instance source(context);
  Instance copy(context);
  if (!hasState(source) || !copy.ready()) return;
  moveAway(source, context.random);
  if (!context.expect(copy.load(source.save(), 13), "a new instance refuses the saved state"))
    return;
  // Rate and block size are the same for both, since a difference there could change the sound for
  // reasons that have nothing to do with the state.
  if (!source.start(44100.0, 512) || !copy.start(44100.0, 512)) return;
  InputEventList score;
  // The score is made once and played by both instances. Drawing it twice would advance the random
  // generator and give each its own notes.
  addRandomNotes(score, source, context.random, 2 * kHalfSecond, 12);
  const Audio a = source.render(score, 2 * kHalfSecond, {512});
  const Audio b = copy.render(score, 2 * kHalfSecond, {512});
  // The comparison is exact, with no tolerance, so a plug-in whose sound depends on anything
  // outside its state and the score fails here.
  context.expect(a == b, cat("the loaded state sounds otherwise than where it was saved: ",
                             b.firstDifference(a)));
}

// Hosts load presets into an instance that is playing (between blocks).
void loadWhileActive(CheckContext& context) {
  Instance source(context);
  Instance target(context);
  if (!hasState(source) || !target.start(44100.0, 512)) return;
  // Only the source is moved; the target keeps its defaults, so the loaded values can be told from
  // those it had before.
  moveAway(source, context.random);
  const std::vector<uint8_t> saved = source.save();
  InputEventList score;
  addRandomNotes(score, target, context.random, 2 * kHalfSecond, 12);
  Audio audio;
  // The 44100 frames do not divide evenly by 512, so there are 87 blocks and the last one runs
  // past the end of the score's span.
  for (uint64_t at = 0; at < 2 * kHalfSecond; at += 512) {
    target.process(512, score.slice(at, 512), &audio);
    // The block has already been processed at this point, so the load falls between two process
    // calls, here after the block that begins at frame 5120.
    if (at == 10 * 512) context.expect(target.load(saved, 64), "a load between blocks was refused");
    if (at == 20 * 512) {
      // Processing has to stop before the load and start again before the next block, or the loop
      // would call process on an instance that is not processing.
      target.stopProcessing();
      context.expect(target.load(saved), "a load while active but not processing was refused");
      if (!target.startProcessing()) return;
    }
  }
  // Dozens of blocks follow the second load, so this also shows that playing on does not bring
  // back old values.
  context.expect(target.paramValues() == source.paramValues(),
                 "after a load while playing the values are not the saved ones");
  context.expect(target.save() == saved, "after a load while playing the state saves otherwise");
}

}  // namespace

// As with the scan checks, a function above runs only if it has a row here. The id comes first,
// then the text that says what is verified.
void addStateChecks(std::vector<Check>& checks) {
  checks.insert(
      checks.end(),
      {
          {"state-invalid-empty", "an empty stream is refused and changes nothing", invalidEmpty},
          {"state-invalid-random", "random streams up to 1 MB: refused unchanged or reproducible",
           invalidRandom},
          {"state-read-error", "a stream that fails part-way is refused and changes nothing",
           readError},
          {"state-reproducibility",
           "save, load into a new instance, save: the same bytes, also "
           "through streams that move a few bytes a call",
           reproducible},
          {"state-truncated-damaged", "cut, bit-flipped and lengthened states",
           truncatedAndDamaged},
          {"state-sound", "a loaded state sounds as where it was saved", soundSurvivesSave},
          {"state-load-while-active", "loads between blocks and while not processing",
           loadWhileActive},
      });
}

}  // namespace conformance
