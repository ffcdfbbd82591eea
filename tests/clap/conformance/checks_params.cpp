// Parameters: what get_info says, defaults, texts both ways, values set in
// process and in flush alike, null cookies, other spaces, changes that act at
// their sample and not before, random and boundary values, reads on the main
// thread while another thread processes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"
#include "tests/clap/conformance/scores.h"

namespace conformance {

namespace {

// In frames, half a second at 44100 Hz, the rate the sounding checks below activate with.
constexpr uint64_t kHalfSecond = 22050;

// The result can be null for a plug-in without the extension, so callers test it before use.
const clap::PluginParams* paramsOf(const Instance& instance) {
  return instance.extension<clap::PluginParams>(clap::kExtParams);
}

// The search stops at the field's size, so a field with no terminator is reported without reading
// beyond it, as strlen would.
bool terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// The finite test is needed because infinity equals its own floor and would pass as whole.
bool integral(double v) { return std::isfinite(v) && v == std::floor(v); }

// Asks the plug-in's own interface index by index instead of using the list kept by the instance,
// since that interface is what is tested.
void paramInfo(CheckContext& context) {
  Instance instance(context);
  const auto* params = paramsOf(instance);
  if (!instance.ready() || !params) return;
  const uint32_t count = params->count(instance.plugin());
  clap::ParamInfo info{};
  // Indices run from 0 to count - 1, so count itself is the first that must be refused. With no
  // parameters this asks for index 0.
  context.expect(!params->getInfo(instance.plugin(), count, &info),
                 "get_info past the last index succeeded");
  std::set<clap::Id> ids;
  for (uint32_t k = 0; k < count; ++k) {
    // Cleared for each index, so a field the plug-in leaves unset reads as zero and not as the
    // previous parameter's value.
    info = {};
    if (!context.expect(params->getInfo(instance.plugin(), k, &info),
                        cat("get_info(", k, ") failed")))
      continue;
    const std::string where = cat("parameter ", k, " (id ", info.id, ")");
    context.expect(info.id != clap::kInvalidId, cat(where, " has the invalid id"));
    // insert reports false in second when the id is already in the set, which makes the later of
    // two equal ids the one named.
    context.expect(ids.insert(info.id).second, cat(where, ": the id is used twice"));
    context.expect(terminated(info.name, sizeof info.name) && info.name[0] != '\0',
                   cat(where, ": no terminated name"));
    context.expect(terminated(info.module, sizeof info.module),
                   cat(where, ": the module path is not terminated"));
    // Infinite bounds could pass the comparison, so they are ruled out first. A range of a single
    // value, with minimum equal to maximum, is accepted.
    context.expect(std::isfinite(info.minValue) && std::isfinite(info.maxValue) &&
                       info.minValue <= info.maxValue,
                   cat(where, ": range ", info.minValue, " to ", info.maxValue));
    // A default that is NaN fails here too, as both comparisons are then false.
    context.expect(info.defaultValue >= info.minValue && info.defaultValue <= info.maxValue,
                   cat(where, ": default ", info.defaultValue, " outside its range"));
    if ((info.flags & clap::kParamIsEnum) != 0)
      context.expect((info.flags & clap::kParamIsStepped) != 0,
                     cat(where, " is an enum but not stepped"));
    if ((info.flags & clap::kParamIsStepped) != 0)
      context.expect(
          integral(info.minValue) && integral(info.maxValue) && integral(info.defaultValue),
          cat(where, " is stepped with a range or default that is not whole"));
  }
}

void defaultValues(CheckContext& context) {
  Instance instance(context);
  const auto* params = paramsOf(instance);
  if (!instance.ready() || !params) return;
  // The values come in the order of instance.params(), which lets one index serve both below. They
  // are compared exactly, without tolerance.
  const std::vector<double> values = instance.paramValues();
  for (size_t k = 0; k < values.size(); ++k) {
    const clap::ParamInfo& info = instance.params()[k];
    context.expect(values[k] == info.defaultValue,
                   cat("parameter ", info.id, " reads ", values[k], " after init, its default is ",
                       info.defaultValue));
  }
  std::set<clap::Id> ids;
  for (const clap::ParamInfo& info : instance.params()) ids.insert(info.id);
  // Finds the smallest id not in use: with ids 0, 1 and 3 it stops at 2.
  clap::Id unknown = 0;
  while (ids.count(unknown)) ++unknown;
  double value = 0.0;
  context.expect(!params->getValue(instance.plugin(), unknown, &value),
                 cat("get_value of unknown id ", unknown, " succeeded"));
}

// Values a conversion is tried on: the ends, the default, a few inside.
std::vector<double> probeValues(const clap::ParamInfo& info, std::mt19937& random) {
  // The ends and the default come first, so they are tried however wide the range is.
  std::vector<double> values = {info.minValue, info.maxValue, info.defaultValue};
  if ((info.flags & clap::kParamIsStepped) != 0) {
    // Walks whole steps up from the minimum until the list holds 200 values, the first three
    // included. A range of 0 to 3 gives 7 probes, the ends among them twice; a range of 0 to 1000
    // is walked from 0 to 196.
    for (double v = info.minValue; v <= info.maxValue && values.size() < 200; v += 1.0)
      values.push_back(v);
  } else {
    for (int k = 0; k < 20; ++k) values.push_back(randomValue(info, random));
  }
  return values;
}

void conversions(CheckContext& context) {
  Instance instance(context);
  const auto* params = paramsOf(instance);
  if (!instance.ready() || !params) return;
  const clap::Plugin* plugin = instance.plugin();
  // A first pass counts the parameters that give a text for their default. None at all is legal
  // and ends the check; some but not all is a failure, though the round trips below are still
  // tried.
  int withText = 0;
  for (const clap::ParamInfo& info : instance.params()) {
    char text[256];
    if (params->valueToText(plugin, info.id, info.defaultValue, text, sizeof text)) ++withText;
  }
  if (withText == 0) return;
  context.expect(withText == static_cast<int>(instance.params().size()),
                 cat(withText, " of ", instance.params().size(),
                     " parameters have texts: ", "all or none should"));
  for (const clap::ParamInfo& info : instance.params()) {
    for (double value : probeValues(info, context.random)) {
      char text[256];
      // Filled with a nonzero byte so that a missing terminator shows; a zero left on the stack
      // could hide it.
      std::memset(text, 'x', sizeof text);
      if (!context.expect(params->valueToText(plugin, info.id, value, text, sizeof text),
                          cat("parameter ", info.id, ": no text for ", value)))
        continue;
      // Has to come before the text is used as a C string in the messages and in strcmp.
      if (!context.expect(terminated(text, sizeof text),
                          cat("parameter ", info.id, ": the text of ", value, " is unterminated")))
        continue;
      // Starts as NaN, so a plug-in that reports success without writing a value fails the range
      // test below.
      double back = std::nan("");
      if (!context.expect(
              params->textToValue(plugin, info.id, text, &back),
              cat("parameter ", info.id, ": its own text \"", text, "\" does not read back")))
        continue;
      context.expect(
          back >= info.minValue && back <= info.maxValue,
          cat("parameter ", info.id, ": \"", text, "\" reads as ", back, ", outside the range"));
      // A text may round its value, so the test is that the text is stable: 0.3333 may show as
      // "0.33" and read back as 0.33, but that must show as "0.33" again.
      char again[256];
      if (params->valueToText(plugin, info.id, back, again, sizeof again))
        context.expect(std::strcmp(text, again) == 0,
                       cat("parameter ", info.id, ": text \"", text, "\" reads as ", back,
                           ", which shows as \"", again, "\""));
      // Steps are whole numbers, so here the value itself has to survive the trip and not just its
      // text.
      if ((info.flags & clap::kParamIsStepped) != 0)
        context.expect(back == value, cat("stepped parameter ", info.id, ": \"", text,
                                          "\" reads as ", back, ", not ", value));
    }
    // Small buffers: terminated within the capacity, nothing written past it.
    for (uint32_t capacity = 1; capacity <= 9; ++capacity) {
      // 16 bytes hold the largest capacity tried, 9, and the byte behind it, so buffer[capacity]
      // stays inside the array and shows an overrun by losing its 'x'.
      char buffer[16];
      std::memset(buffer, 'x', sizeof buffer);
      // Refusing a buffer that is too small is allowed, but the byte behind the capacity is
      // checked in either case. Capacity 1 has room for the terminator alone.
      if (params->valueToText(plugin, info.id, info.maxValue, buffer, capacity)) {
        context.expect(terminated(buffer, capacity),
                       cat("parameter ", info.id, ": text unterminated in ", capacity, " bytes"));
      }
      context.expect(buffer[capacity] == 'x',
                     cat("parameter ", info.id, ": wrote past a buffer of ", capacity, " bytes"));
    }
    // The plug-in may refuse these, but what it accepts must lie in the range. "1e999" is too
    // large for a double, and a NaN result fails because it compares false with both bounds.
    for (const char* garbage : {"", "nonsense", "1e999", "nan", "-", "\xff\xfe", "12abc"}) {
      double value = 0.0;
      if (params->textToValue(plugin, info.id, garbage, &value))
        context.expect(value >= info.minValue && value <= info.maxValue,
                       cat("parameter ", info.id, ": \"", garbage, "\" reads as ", value));
    }
  }
  char text[32];
  double value = 0.0;
  // paramInfo gives null for an id no parameter has, so the loop ends at the smallest free id.
  clap::Id unknown = 0;
  while (instance.paramInfo(unknown)) ++unknown;
  context.expect(!params->valueToText(plugin, unknown, 0.0, text, sizeof text),
                 "value_to_text of an unknown id succeeded");
  context.expect(!params->textToValue(plugin, unknown, "0", &value),
                 "text_to_value of an unknown id succeeded");
}

// Makes one event at time 0 for each parameter that is not read-only, drawing one random value for
// each. Two calls with generators in the same state therefore give the same values, with cookies
// or without.
InputEventList randomValuesAtZero(const Instance& instance, std::mt19937& random, bool cookies) {
  InputEventList events;
  for (const clap::ParamInfo& info : instance.params())
    if ((info.flags & clap::kParamIsReadonly) == 0)
      events.param(0, info.id, randomValue(info, random), cookies ? info.cookie : nullptr);
  return events;
}

// A flush between blocks and the same events at the start of a block leave
// the same values and the same sound; null cookies and the plug-in's own
// cookies alike.
void flushMatchesProcess(CheckContext& context) {
  Instance viaProcess(context);
  Instance viaFlush(context);
  Instance viaCookies(context);
  if (!viaProcess.start(44100.0, 512) || !viaFlush.start(44100.0, 512) ||
      !viaCookies.start(44100.0, 512) || viaProcess.params().empty())
    return;
  // The copy is taken before the first draw, so both lists hold the same values and differ in
  // their cookies alone. Drawing both from context.random would give two different sets.
  std::mt19937 copy = context.random;
  const InputEventList nullCookies = randomValuesAtZero(viaProcess, context.random, false);
  const InputEventList ownCookies = randomValuesAtZero(viaProcess, copy, true);
  InputEventList notes;
  addRandomNotes(notes, viaProcess, context.random, kHalfSecond, 6);
  // The first block is put together by hand: the notes of frames 0 to 511 and the parameter events
  // at time 0.
  InputEventList first = notes.slice(0, 512);
  for (uint32_t k = 0; k < nullCookies.size(); ++k) first.add(nullCookies.at(k).bytes, 56);
  // The parameter events were appended behind notes that may come later, and a block's events have
  // to be in time order.
  first.sortByTime();
  InputEventList cookieFirst = notes.slice(0, 512);
  for (uint32_t k = 0; k < ownCookies.size(); ++k) cookieFirst.add(ownCookies.at(k).bytes, 56);
  cookieFirst.sortByTime();

  Audio a, b, c;
  viaProcess.process(512, first, &a);
  // The same values arrive ahead of the block, which then carries the notes alone.
  viaFlush.flush(nullCookies);
  viaFlush.process(512, notes.slice(0, 512), &b);
  viaCookies.process(512, cookieFirst, &c);
  // Read after a single block, before the rest of the notes is played, and compared exactly.
  const std::vector<double> values = viaProcess.paramValues();
  context.expect(values == viaFlush.paramValues(),
                 "the values after a flush differ from those after the same events in process");
  context.expect(values == viaCookies.paramValues(),
                 "events with the plug-in's cookies leave other values than with null cookies");
  // Goes on from frame 512, as the first block is already done. From here the three get identical
  // events, so a difference in sound stems from the first block. The last block has 34 frames.
  for (uint64_t at = 512; at < kHalfSecond; at += 512) {
    const auto frames = static_cast<uint32_t>(std::min<uint64_t>(512, kHalfSecond - at));
    viaProcess.process(frames, notes.slice(at, frames), &a);
    viaFlush.process(frames, notes.slice(at, frames), &b);
    viaCookies.process(frames, notes.slice(at, frames), &c);
  }
  context.expect(a == b, cat("values set by flush sound otherwise than the same set in process: ",
                             b.firstDifference(a)));
  context.expect(a == c, cat("cookies change the sound: ", c.firstDifference(a)));
}

// Whether a value read back is the one set: the same number, or (for a
// plug-in that keeps its settings in steps of its own) the same text.
bool readsAsSet(const Instance& instance, clap::Id id, double read, double set) {
  // Equal numbers need no text, so a plug-in without texts passes this way and no other. A value
  // set to 0.503 and read as 0.5 is accepted if both show as, say, "50 %".
  if (read == set) return true;
  const auto* params = paramsOf(instance);
  char a[256], b[256];
  return params && params->valueToText(instance.plugin(), id, read, a, sizeof a) &&
         params->valueToText(instance.plugin(), id, set, b, sizeof b) && std::strcmp(a, b) == 0;
}

// A flush before activation holds: the instance starts with those values.
void flushWhileInactive(CheckContext& context) {
  Instance early(context);
  Instance late(context);
  if (!early.ready() || !late.ready() || early.params().empty()) return;
  const InputEventList values = randomValuesAtZero(early, context.random, false);
  // The instance is initialised but not yet active here, so the values cannot travel through
  // process.
  early.flush(values);
  const std::vector<double> expected = early.paramValues();
  for (uint32_t k = 0; k < values.size(); ++k) {
    const auto& event = values.at(k).as<clap::EventParamValue>();
    const clap::ParamInfo* info = early.paramInfo(event.paramId);
    // paramInfo points into the array of params(), so the distance from its start is the index,
    // and paramValues() uses the same order.
    const size_t index = static_cast<size_t>(info - early.params().data());
    context.expect(readsAsSet(early, event.paramId, expected[index], event.value),
                   cat("after flush parameter ", event.paramId, " reads ", expected[index],
                       ", it was set to ", event.value));
  }
  // Starting must keep the flushed values in one instance; the other starts at its defaults and
  // gets the same values at time 0 of its score.
  if (!early.start(44100.0, 512) || !late.start(44100.0, 512)) return;
  InputEventList score;
  addRandomNotes(score, early, context.random, kHalfSecond, 6);
  InputEventList withValues = score;
  for (uint32_t k = 0; k < values.size(); ++k) withValues.add(values.at(k).bytes, 56);
  // Moves the value events, appended last, to the front of the score.
  withValues.sortByTime();
  const Audio a = early.render(score, kHalfSecond, {512});
  const Audio b = late.render(withValues, kHalfSecond, {512});
  context.expect(a == b, cat("values flushed before activation sound otherwise than the same ",
                             "values at the first sample: ", a.firstDifference(b)));
}

void wrongNamespace(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 512) || instance.params().empty()) return;
  const std::vector<double> before = instance.paramValues();
  InputEventList events;
  // Picks a value that differs from the default, or an event wrongly obeyed would go unnoticed. A
  // range of 0 to 1 with default 0 sends 1, with default 0.5 it sends 0.
  for (const clap::ParamInfo& info : instance.params())
    events.param(0, info.id, info.minValue == info.defaultValue ? info.maxValue : info.minValue,
                 nullptr, 7);
  // The events go both ways a value can reach the plug-in, through process and through flush,
  // before the values are read again.
  instance.process(256, events);
  instance.flush(events);
  context.expect(instance.paramValues() == before,
                 "PARAM_VALUE events of another space changed a parameter");
}

// A value set at sample t leaves every sample before t as it was.
void changesActAtTheirSample(CheckContext& context) {
  // The change falls inside a single block, so a plug-in applying it at the block's start is heard
  // early. 1500 is also no multiple of 64: rounding down to a chunk of 64 frames would act at
  // 1472.
  constexpr uint32_t kBlock = 2048;
  constexpr uint32_t kAt = 1500;
  // Serves as the list of parameters and is not started.
  Instance probe(context);
  if (!probe.ready()) return;
  for (const clap::ParamInfo& info : probe.params()) {
    if ((info.flags & clap::kParamIsReadonly) != 0) continue;
    // A new pair for each parameter keeps an earlier change out of the later comparisons.
    Instance plain(context);
    Instance changed(context);
    if (!plain.start(44100.0, kBlock) || !changed.start(44100.0, kBlock)) return;
    InputEventList notes;
    // The notes are set to 8192 frames, four times what is rendered, so that they are sounding
    // when the change comes.
    addNote(notes, plain, {0, 4 * kBlock, 57, 0, 0.9}, 1);
    addNote(notes, plain, {40, 4 * kBlock, 64, 0, 0.7}, 2);
    finish(notes);
    InputEventList withChange = notes;
    // Takes the maximum, or the minimum if the default already is the maximum, so that the event
    // really changes the value.
    const double target = info.defaultValue == info.maxValue ? info.minValue : info.maxValue;
    withChange.param(kAt, info.id, target);
    withChange.sortByTime();
    Audio a, b;
    plain.render(notes, kBlock, {kBlock}).channels.swap(a.channels);
    changed.render(withChange, kBlock, {kBlock}).channels.swap(b.channels);
    // Cuts both to samples 0 to 1499. From 1500 on they may differ, and the comparison must not
    // see that.
    for (auto* audio : {&a, &b})
      for (auto& channel : audio->channels) channel.resize(kAt);
    context.expect(a == b, cat("a change of parameter ", info.id, " at sample ", kAt,
                               " is heard before it: ", b.firstDifference(a)));
  }
}

void paramFuzz(CheckContext& context) {
  Instance instance(context);
  if (!instance.start(44100.0, 1024) || instance.params().empty()) return;
  InputEventList notes;
  // 176400 frames, four seconds. The parameter events below end before frame 54400, so the rest
  // plays on with the values they leave.
  addRandomNotes(notes, instance, context.random, 8 * kHalfSecond, 30);
  // Random values every 10, 100 and 1000 samples, then the bounds, then
  // modulation of every parameter.
  InputEventList score = notes;
  uint32_t at = 0;
  for (uint32_t spacing : {10u, 100u, 1000u}) {
    // The time moves on after all parameters have had their event, so they change together at one
    // sample. The three spacings cover frames 0 to 390, 400 to 4300 and 4400 to 43400.
    for (int k = 0; k < 40; ++k, at += spacing)
      for (const clap::ParamInfo& info : instance.params())
        score.param(at, info.id, randomValue(info, context.random));
  }
  for (int k = 0; k < 20; ++k, at += 300)
    for (const clap::ParamInfo& info : instance.params())
      score.param(at, info.id, k % 2 ? info.minValue : info.maxValue);
  for (int k = 0; k < 20; ++k, at += 200)
    for (const clap::ParamInfo& info : instance.params())
      score.param(at, info.id, (info.maxValue - info.minValue) * (k % 3 - 1), nullptr,
                  clap::kCoreEventSpace, clap::kEventParamMod);
  finish(score);
  instance.render(score, 8 * kHalfSecond, {1024, 77});
  for (double value : instance.paramValues())
    context.expect(std::isfinite(value), "a parameter reads as not finite after the fuzzing");
}

// The main thread reads values and texts while another thread processes
// with automation, as a host's editor and its audio thread do.
void readsBesideProcessing(CheckContext& context) {
  Instance instance(context);
  const auto* params = paramsOf(instance);
  if (!instance.ready() || !params || instance.params().empty()) return;
  // Activates here and leaves start_processing to the other thread, since CLAP assigns activation
  // to the main thread and processing to the audio thread.
  if (!instance.activate(44100.0, 1, 256)) return;
  std::atomic<bool> done{false};
  // The score is finished before the thread starts, so the random generator is not used from two
  // threads.
  InputEventList score;
  addRandomNotes(score, instance, context.random, 4 * kHalfSecond, 20);
  addRandomParams(score, instance, context.random, 4 * kHalfSecond, 400);
  // The lambda holds references to these locals, so the thread has to be joined before they go out
  // of scope.
  std::thread audio([&] {
    if (instance.startProcessing()) {
      instance.render(score, 4 * kHalfSecond, {256});
      instance.stopProcessing();
    }
    // Set even if processing would not start; otherwise the loop below would not end.
    done = true;
  });
  int reads = 0;
  // The flag is looked at between passes over the parameters, so a pass once begun is completed.
  while (!done) {
    for (const clap::ParamInfo& info : instance.params()) {
      double value = 0.0;
      char text[64];
      if (params->getValue(instance.plugin(), info.id, &value)) {
        // The result is not judged: the call is made to run beside process.
        params->valueToText(instance.plugin(), info.id, value, text, sizeof text);
        if (!std::isfinite(value)) context.fail("a value read beside processing is not finite");
      }
      ++reads;
    }
  }
  audio.join();
  // If the thread finished before the first pass, nothing was tested, and the check says so.
  context.expect(reads > 0, "no read happened beside processing");
}

}  // namespace

// The sole way to reach the checks above, which are local to this file: one left out of the list
// does not run.
void addParamChecks(std::vector<Check>& checks) {
  checks.insert(
      checks.end(),
      {
          {"param-info", "ids, names, ranges, defaults and flags", paramInfo},
          {"param-default-values", "get_value gives the default after init", defaultValues},
          {"param-conversions", "texts for all or none, text to value to text round trips",
           conversions},
          {"param-set-events", "flush and process set values alike, with or without cookies",
           flushMatchesProcess},
          {"param-flush-inactive", "values flushed before activation hold", flushWhileInactive},
          {"param-set-wrong-namespace", "values of another space change nothing", wrongNamespace},
          {"param-sample-accurate", "a change is not heard before its sample",
           changesActAtTheirSample},
          {"param-fuzz", "random values every 10 to 1000 samples, bounds, modulation", paramFuzz},
          {"param-reads-beside-processing", "main-thread reads while another thread processes",
           readsBesideProcessing},
      });
}

}  // namespace conformance
