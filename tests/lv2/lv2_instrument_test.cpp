// The LV2 plug-in through its descriptor, as a host drives it: what it
// instantiates for, how its controls act, its state into a fresh instance,
// and what hostile event sequences and control values get.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/sound_design_text.h"
#include "tests/support/scratch_folder.h"

#include "engine/parameter_table.h"
#include "engine/program_record.h"
#include "fuzz/lv2_host.h"

namespace corvane::lv2::testing {
namespace {

// The controls hold the parameters at 0 to kNumParameters - 1, and the program control comes
// directly after them.
constexpr uint32_t kProgramControl = kNumParameters;

// A chord that lasts, then its release.
const std::vector<MidiMessage> kChord = {
    {0, {0x90, 60, 100}},  {0, {0x90, 64, 90}},   {5, {0x90, 67, 110}},  {3000, {0xB0, 11, 70}},
    {9000, {0x80, 60, 0}}, {9000, {0x80, 64, 0}}, {9001, {0x80, 67, 0}},
};

// An empty buffer passes too, so this says nothing about whether sound was made; audible() covers
// that.
bool allFinite(const std::vector<float>& samples) {
  for (float s : samples) {
    if (!std::isfinite(s)) return false;
  }
  return true;
}

// The threshold of 0.001 is about -60 dB of full scale, so a faint residue does not count as
// sound. NaN fails the comparison and infinity passes it, which is why the tests pair this with
// allFinite().
bool audible(const std::vector<float>& samples) {
  for (float s : samples) {
    if (std::fabs(s) > 1e-3f) return true;
  }
  return false;
}

// Reads the instrument itself, not the control port. The result is on the host-value scale, so
// expected settings go through valueFromSetting() before they are compared.
float valueOf(Host& host, int32_t index) { return host.instrument().parameterValue(index); }

TEST(Lv2Plugin, InstantiatesOnlyWithAMapAndARateItServes) {
  const LV2_Descriptor* d = lv2_descriptor(0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->URI, kPluginUri);
  EXPECT_EQ(lv2_descriptor(1), nullptr);
  HostUrids urids;
  // The map feature is present but its function pointer is null, so finding the URI in the list is
  // not enough to instantiate.
  LV2_URID_Map noFunction{nullptr, nullptr};
  const LV2_Feature brokenMap{LV2_URID__map, &noFunction};
  const LV2_Feature other{"urn:corvane-test:other", nullptr};
  // An unrelated feature comes first, so the search has to go on past it to find the map.
  const LV2_Feature* withMap[] = {&other, &urids.feature, nullptr};
  const LV2_Feature* withoutMap[] = {&other, nullptr};
  const LV2_Feature* withBrokenMap[] = {&brokenMap, nullptr};
  const struct {
    double rate;
    const LV2_Feature* const* features;
    bool made;
  } cases[] = {
      {44100.0, withMap, true},     {8000.0, withMap, true},    {384000.0, withMap, true},
      {44100.0, withoutMap, false}, {44100.0, nullptr, false},  {44100.0, withBrokenMap, false},
      {7999.0, withMap, false},     {384001.0, withMap, false}, {NAN, withMap, false},
      {INFINITY, withMap, false},   {-44100.0, withMap, false},
  };
  // Both ends of the range, 8000 and 384000, are accepted, while 7999 and 384001 are refused. NaN
  // is false in any ordered comparison, so a check written only as "too low or too high" would let
  // it through.
  for (const auto& c : cases) {
    LV2_Handle h = d->instantiate(d, c.rate, "", c.features);
    EXPECT_EQ(h != nullptr, c.made) << c.rate;
    if (h != nullptr) d->cleanup(h);
  }
  EXPECT_NE(d->extension_data(LV2_STATE__interface), nullptr);
  EXPECT_EQ(d->extension_data("urn:corvane-test:other"), nullptr);
}

TEST(Lv2Plugin, ControlsActWhenTheHostChangesThemAndOnlyThen) {
  Host host;
  ASSERT_TRUE(host.ok());
  // The program control chooses program 12; the parameter controls, still at
  // program 0's settings, must not put those back over program 12's.
  host.controls[kProgramControl] = 12.0f;
  host.run(64);
  EXPECT_EQ(host.instrument().currentProgram(), 12);
  EXPECT_EQ(valueOf(host, kParamWindow),
            valueFromSetting(kParamWindow, kFactoryPrograms[12].windowAmount));
  EXPECT_EQ(valueOf(host, kParamHighPass),
            valueFromSetting(kParamHighPass, kFactoryPrograms[12].hpfFreq));

  // A moved control acts, in its own units.
  host.controls[kParamWindow] = 30.0f;
  host.controls[kParamHighPass] = 680.0f;
  host.run(64);
  EXPECT_EQ(valueOf(host, kParamWindow), valueFromSetting(kParamWindow, 30.0f));
  EXPECT_EQ(valueOf(host, kParamHighPass), valueFromSetting(kParamHighPass, 680.0f));

  // A program chosen elsewhere (a preset, a restored state) stays while the
  // controls stay as they were.
  host.instrument().selectProgram(3);
  host.run(64);
  // The program port still reads 12 while program 3 is current. A second block shows that an
  // unmoved control is not taken for a request later on either.
  host.run(64);
  EXPECT_EQ(host.instrument().currentProgram(), 3);
  EXPECT_EQ(valueOf(host, kParamWindow),
            valueFromSetting(kParamWindow, kFactoryPrograms[3].windowAmount));
}

TEST(Lv2Plugin, EveryWholeSettingGivesThatSettingAndValuesBetweenGoWhereTheHostValueGoes) {
  Host host;
  ASSERT_TRUE(host.ok());
  char text[kSettingTextSize];
  for (int32_t index = 0; index < kNumParameters; ++index) {
    const auto low = static_cast<int32_t>(portMinimum(index));
    const auto high = static_cast<int32_t>(portMaximum(index));
    // Ranges wider than 400 are sampled at every seventh setting to keep the number of runs down;
    // narrower ones are tried in full.
    const int32_t step = high - low > 400 ? 7 : 1;
    for (int32_t setting = low; setting <= high; setting += step) {
      host.controls[index] = static_cast<float>(setting);
      host.run(16);
      host.instrument().parameterDisplay(index, text, sizeof text - 1);
      // The setting passes through the host value and back on its way to the display, so this
      // fails if that conversion loses even one step.
      ASSERT_EQ(std::string(text), std::to_string(setting)) << "parameter " << index;
    }
    // Just below the top and just above a setting: the host value's
    // rounding, as a VST 2.4 host's value would have it.
    for (const float port : {static_cast<float>(high) - 0.05f, static_cast<float>(low) + 0.5f}) {
      host.controls[index] = port;
      host.run(16);
      host.instrument().parameterDisplay(index, text, sizeof text - 1);
      // The expected text takes the same two conversions instead of plain rounding of the port,
      // because the two need not agree between whole settings.
      EXPECT_EQ(std::string(text),
                std::to_string(settingFromValue(index, valueFromSetting(index, port))))
          << "parameter " << index << " at " << port;
    }
  }
}

TEST(Lv2Plugin, StateSoundsTheSameInAFreshInstance) {
  SavedState state;
  std::vector<float> before;
  {
    // This scope ends the first host before the second is made, so only the saved state can carry
    // the sound across.
    Host first;
    ASSERT_TRUE(first.ok());
    first.controls[kProgramControl] = 9.0f;
    first.controls[kParamWindow] = 30.0f;
    first.controls[kParamHighPass] = 680.0f;
    first.controls[kParamLowPass] = 5600.0f;
    // Controls are read when a block runs. Without this block the save would not yet include the
    // changes above.
    first.run(64);
    ASSERT_EQ(first.save(state), LV2_STATE_SUCCESS);
    // Drops what the set-up block rendered, so both recordings begin with the chord.
    first.heard.clear();
    first.play(kChord, 256, 20000);
    before = first.heard;
  }
  for (const auto& [key, property] : state.properties) {
    // LV2 hosts may copy plain data as bytes and may move portable data to another machine, so a
    // property needs both flags to survive in a project file. The mask lets other flags pass.
    EXPECT_EQ(property.flags & (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE),
              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }
  // A host that restores the state and leaves the controls at their defaults.
  Host second;
  ASSERT_TRUE(second.ok());
  ASSERT_EQ(second.restore(state), LV2_STATE_SUCCESS);
  // The controls still read program 0's defaults here. If the first block took them for changes,
  // the restored program 9 would be lost.
  second.run(64);
  EXPECT_EQ(second.instrument().currentProgram(), 9);
  second.heard.clear();
  second.play(kChord, 256, 20000);
  EXPECT_TRUE(audible(before));
  EXPECT_EQ(second.heard, before);
}

TEST(Lv2Plugin, RefusedStatesSayWhyAndLeaveTheInstrumentPlaying) {
  Host host;
  ASSERT_TRUE(host.ok());
  SavedState good;
  ASSERT_EQ(host.save(good), LV2_STATE_SUCCESS);
  const LV2_URID bankKey = host.urids(kBankStateUri);
  const LV2_URID programKey = host.urids(kProgramStateUri);
  // The code below reaches the properties with operator[], which would silently create a missing
  // one, so both keys are confirmed first.
  ASSERT_EQ(good.properties.count(bankKey), 1u);
  ASSERT_EQ(good.properties.count(programKey), 1u);

  SavedState noBank = good;
  noBank.properties.erase(bankKey);
  SavedState wrongType = good;
  // Only the type changes and the bytes stay a valid bank, so the expected status can only come
  // from the type check.
  wrongType.properties[bankKey].type = host.urids(LV2_ATOM__String);
  SavedState garbage = good;
  garbage.properties[bankKey].bytes.assign(100, 0xA5);
  SavedState empty = good;
  empty.properties[bankKey].bytes.clear();
  SavedState programPastTheBank = good;
  // This is 20 as a little-endian 32-bit integer. The bank is still good, so the restore succeeds,
  // and the number that names no program leaves program 0 current.
  programPastTheBank.properties[programKey].bytes = {20, 0, 0, 0};
  const struct {
    const char* name;
    SavedState* state;
    LV2_State_Status status;
  } cases[] = {
      {"no bank", &noBank, LV2_STATE_ERR_NO_PROPERTY},
      {"bank of another type", &wrongType, LV2_STATE_ERR_BAD_TYPE},
      {"bank of garbage", &garbage, LV2_STATE_ERR_UNKNOWN},
      {"empty bank", &empty, LV2_STATE_ERR_UNKNOWN},
      {"program past the bank", &programPastTheBank, LV2_STATE_SUCCESS},
  };
  // Each refused state changes nothing: not even the program it names.
  good.properties[programKey].bytes = {7, 0, 0, 0};
  // These copies were taken before the assignment above, so each needs its own 7. A restore that
  // applied the program before checking the bank would then show 7 instead of 0. The state with
  // program 20 keeps its number and is left out.
  for (SavedState* state : {&noBank, &wrongType, &garbage, &empty}) {
    state->properties[programKey].bytes = {7, 0, 0, 0};
  }
  for (const auto& c : cases) {
    EXPECT_EQ(host.restore(*c.state), c.status) << c.name;
    EXPECT_EQ(host.instrument().currentProgram(), 0) << c.name;
  }
  // The same host has been through every refusal by now, so this also shows that none of them
  // blocks a later good restore.
  EXPECT_EQ(host.restore(good), LV2_STATE_SUCCESS);
  EXPECT_EQ(host.instrument().currentProgram(), 7);
  host.heard.clear();
  host.play(kChord, 128, 2000);
  EXPECT_TRUE(audible(host.heard));
  EXPECT_TRUE(allFinite(host.heard));
}

TEST(Lv2Plugin, EventSequencesAreReadOnlyWithinTheirSize) {
  // Each case: a well-formed note first, then something a careless host
  // might write. Nothing past the sequence's size may be read (ASan), the
  // note sounds unless the damage hides it, and the output stays finite.
  const struct {
    const char* name;
    // Runs after the first note has been added and before the block is processed. It may append
    // events or alter the raw sequence.
    void (*damage)(Host&);
    bool noteSounds = true;
  } cases[] = {
      {"event larger than the sequence",
       [](Host& h) {
         h.add(10, {0x90, 64, 100});
         auto* e = reinterpret_cast<LV2_Atom_Event*>(
             reinterpret_cast<uint8_t*>(&h.rawSequence().body) + h.rawSequence().atom.size - 16);
         e->body.size = 0xFFFFFFF0u;
       }},
      {"size cut inside an event header",
       [](Host& h) {
         h.add(10, {0x90, 64, 100});
         // A three-byte message is padded to 8 bytes after a 16-byte event header, 24 in all, so
         // taking off 20 leaves only 4 bytes of the second event's header inside the sequence.
         h.rawSequence().atom.size -= 20;
       }},
      {"size below the sequence header", [](Host& h) { h.rawSequence().atom.size = 4; }, false},
      {"empty and long messages",
       [](Host& h) {
         h.add(1, {});
         h.add(2, {0xF0, 1, 2, 3, 4, 0xF7});
         h.add(3, {0x90, 64, 100, 0});
       }},
      {"running status and system bytes",
       [](Host& h) {
         // Data bytes without a status byte: LV2 MIDI events carry complete messages, so there is
         // no earlier status to reuse.
         h.add(1, {64, 100});
         h.add(2, {0xFF});
         h.add(3, {0xF8});
       }},
      {"stamps before, past and far past the block",
       [](Host& h) {
         // The block has 256 frames, so these stamps lie before it, beyond it and at the 64-bit
         // limit. Cut to 32 bits, the last would become -1, so a range check has to come before
         // any narrowing.
         h.add(-5, {0x90, 62, 90});
         h.add(1000, {0x90, 65, 90});
         h.add(std::numeric_limits<int64_t>::max(), {0x90, 67, 90});
       }},
      {"other atoms",
       [](Host& h) {
         // Eight bytes of the right sequence but the wrong type: the event's type, not its size,
         // decides whether it is read as MIDI.
         h.add(5, {1, 2, 3, 4, 5, 6, 7, 8}, h.urids(LV2_ATOM__Int));
       }},
  };
  for (const auto& c : cases) {
    Host host;
    ASSERT_TRUE(host.ok());
    host.add(0, {0x90, 60, 110});
    c.damage(host);
    host.run(256);
    // Twenty further blocks, 5120 frames, give the note time to be heard and let any delayed
    // effect of the damage reach the output.
    for (int k = 0; k < 20; ++k) host.run(256);
    EXPECT_EQ(audible(host.heard), c.noteSounds) << c.name;
    EXPECT_TRUE(allFinite(host.heard)) << c.name;
  }
}

TEST(Lv2Plugin, TheEditorsReloadRequestReadsTheSoundDesignFileOnTheWorker) {
  // The file beside a library in a scratch folder: program 5's sound, to be
  // loaded into program 0.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("corvane_lv2_reload_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // worker reads it.
  std::ofstream(folder / "debug.txt") << formatSoundDesign(kFactoryPrograms[5]);
  // No library is written there. The path only has to name the folder in which the sound-design
  // file lies.
  const std::string library = (folder / "corvane.so").string();
  // The checks below tell the two sounds apart by Window alone, so equal amounts would make them
  // pass without a reload.
  ASSERT_NE(kFactoryPrograms[5].windowAmount, kFactoryPrograms[0].windowAmount);

  const auto reloadRequest = [](Host& host, const char* type) {
    LV2_Atom_Object_Body body{0, host.urids(type)};
    std::vector<uint8_t> bytes(sizeof body);
    std::memcpy(bytes.data(), &body, sizeof body);
    host.add(0, bytes, host.urids(LV2_ATOM__Object));
  };
  Host host(44100.0, true);
  ASSERT_TRUE(host.ok());
  host.instrument().core.modulePath = library.c_str();
  // An object of another type must not be queued as a reload; the event being an object is not
  // enough.
  reloadRequest(host, "urn:corvane-test:something-else");
  host.run(64);
  EXPECT_TRUE(host.worker.requests.empty());
  reloadRequest(host, kReloadSoundDesignUri);
  reloadRequest(host, kReloadSoundDesignUri);
  host.run(64);
  ASSERT_EQ(host.worker.requests.size(), 1u);  // one reload per block however often asked
  // The block has only queued the request. Window is unchanged until runWork(), so the file is not
  // read and applied inside the audio call.
  EXPECT_EQ(valueOf(host, kParamWindow),
            valueFromSetting(kParamWindow, kFactoryPrograms[0].windowAmount));
  host.runWork();
  EXPECT_EQ(valueOf(host, kParamWindow),
            valueFromSetting(kParamWindow, kFactoryPrograms[5].windowAmount));

  // A host without a worker: the request is not heard, and nothing breaks.
  Host plain;
  ASSERT_TRUE(plain.ok());
  plain.instrument().core.modulePath = library.c_str();
  reloadRequest(plain, kReloadSoundDesignUri);
  plain.run(64);
  EXPECT_EQ(valueOf(plain, kParamWindow),
            valueFromSetting(kParamWindow, kFactoryPrograms[0].windowAmount));
}

TEST(Lv2Plugin, HostileControlValuesKeepItPlayingAndFinite) {
  // The last two values aim at the program control: rounded to the nearest whole number they are
  // 20 and -1, which name no program, whereas truncation would give 19 and 0 and select program
  // 19.
  const float hostile[] = {NAN, -NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 19.6f, -0.6f};
  for (uint32_t control = 0; control < kControlCount; ++control) {
    for (const float value : hostile) {
      // A new host for each pair of control and value, so no damage from one value can hide or
      // cause a failure with the next.
      Host host;
      ASSERT_TRUE(host.ok());
      host.controls[control] = value;
      host.play(kChord, 512, 4000);
      EXPECT_TRUE(allFinite(host.heard)) << control << " " << value;
      const int32_t program = host.instrument().currentProgram();
      EXPECT_EQ(program, 0) << control << " " << value;  // no such program: ignored
      // Sane values again bring the sound back.
      host.controls[control] = control == kProgramControl ? 0.0f : portDefault(control);
      host.heard.clear();
      host.play(kChord, 512, 4000);
      EXPECT_TRUE(audible(host.heard)) << control << " " << value;
    }
  }
}

}  // namespace
}  // namespace corvane::lv2::testing
