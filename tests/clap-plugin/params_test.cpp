// The parameters as a CLAP host sees them: the program list first, then the
// six in host units; texts both ways; values the instrument moves itself
// (a program change, controllers 20 and 21) told back; the editor's edits
// pushed in order, with a flush asked for when the host is not processing.
#include "tests/clap-plugin/adapter_fixture.h"

using clap_test::Adapter;
using clap_test::Events;
using clap_test::Pushed;

namespace {

constexpr clap::Id kProgram = corvane::kProgramParamId;
constexpr clap::Id kModulation = 1;
constexpr clap::Id kAttack = 2;
constexpr clap::Id kHighPass = 4;

std::vector<clap::Id> movedIds(const Pushed& pushed) {
  std::vector<clap::Id> ids;
  for (size_t k = 0; k < pushed.stored.size(); ++k)
    if (pushed.at(k).type == clap::kEventParamValue) {
      EXPECT_EQ(pushed.at(k).flags & clap::kEventDontRecord, clap::kEventDontRecord);
      ids.push_back(pushed.as<clap::EventParamValue>(k).paramId);
    }
  return ids;
}

}  // namespace

TEST(ClapParams, TheProgramListComesFirstWithTheNames) {
  Adapter adapter;
  clap::ParamInfo info{};
  ASSERT_EQ(adapter.params->count(adapter.plugin), 7u);
  ASSERT_TRUE(adapter.params->getInfo(adapter.plugin, 0, &info));
  EXPECT_EQ(info.id, kProgram);
  EXPECT_STREQ(info.name, "Program");
  EXPECT_EQ(info.flags, clap::kParamIsStepped | clap::kParamIsEnum);
  EXPECT_EQ(info.maxValue, 19.0);
  ASSERT_TRUE(adapter.params->getInfo(adapter.plugin, 2, &info));
  EXPECT_EQ(info.id, kModulation);
  EXPECT_STREQ(info.name, "Modulation");  // the whole name, not VST's eight characters
  EXPECT_EQ(info.flags, clap::kParamIsAutomatable);
  const struct {
    double program;
    const char* text;
  } names[] = {
      {0, "Alto Sax"}, {3, "Trumpet 1"}, {9, "Horn"}, {18, "18 (empty)"}, {19.9, "19 (empty)"}};
  for (const auto& n : names) {
    EXPECT_EQ(adapter.text(kProgram, n.program), n.text);
    double back = -1;
    EXPECT_TRUE(adapter.params->textToValue(adapter.plugin, kProgram, n.text, &back));
    EXPECT_EQ(back, std::floor(n.program)) << n.text;
  }
  double value = 0;
  EXPECT_TRUE(adapter.params->textToValue(adapter.plugin, kProgram, "12", &value));
  EXPECT_EQ(value, 12.0);
  EXPECT_FALSE(adapter.params->textToValue(adapter.plugin, kProgram, "Kazoo", &value));
  char text[16];
  EXPECT_FALSE(adapter.params->valueToText(adapter.plugin, kProgram, 20.0, text, sizeof text));
}

TEST(ClapParams, TextsCarryTheUnitAndReadBack) {
  Adapter adapter;
  const std::string hz = adapter.text(kHighPass, 0.5);
  EXPECT_EQ(hz, "755 Hz");
  double value = 0;
  ASSERT_TRUE(adapter.params->textToValue(adapter.plugin, kHighPass, hz.c_str(), &value));
  EXPECT_EQ(adapter.text(kHighPass, value), hz);
  EXPECT_EQ(adapter.text(kAttack, 0.0), "-80 %");
  EXPECT_TRUE(adapter.params->textToValue(adapter.plugin, kAttack, "100", &value));
  EXPECT_EQ(adapter.text(kAttack, value), "100 %");
}

TEST(ClapParams, ValuesTheInstrumentMovesItselfAreToldBack) {
  Adapter adapter;
  adapter.start();
  // A program change moves the four program fields (and the live filters,
  // back to the program's): the host hears every value that changed.
  const Pushed afterProgram = adapter.process(64, Events().param(10, kProgram, 12.0));
  EXPECT_EQ(adapter.value(kProgram), 12.0);
  const std::vector<clap::Id> moved = movedIds(afterProgram);
  EXPECT_FALSE(moved.empty());
  for (clap::Id id : moved) EXPECT_LT(id, 6u);
  // Controller 20 writes the current program's modulation depth.
  const Pushed afterController = adapter.process(64, Events().midi(0, 0xB0, 20, 5));
  EXPECT_EQ(movedIds(afterController), std::vector<clap::Id>{kModulation});
  EXPECT_NEAR(adapter.value(kModulation), 0.03, 1e-6);
  // A value the host set itself is not told back.
  EXPECT_TRUE(movedIds(adapter.process(64, Events().param(0, kModulation, 0.5))).empty());
}

TEST(ClapParams, EditorEditsReachTheHostInOrder) {
  Adapter adapter;
  adapter.instrument->noteToHost(corvane::HostNote::beginEdit, 2, 0.0f);
  adapter.instrument->noteToHost(corvane::HostNote::automate, 2, 0.25f);
  adapter.instrument->noteToHost(corvane::HostNote::endEdit, 2, 0.0f);
  // Not processing: the host is asked for a flush, which carries them.
  EXPECT_EQ(adapter.host.flushRequests, 3);
  const Pushed flushed = adapter.flush();
  EXPECT_EQ(flushed.types(),
            (std::vector<uint16_t>{clap::kEventParamGestureBegin, clap::kEventParamValue,
                                   clap::kEventParamGestureEnd}));
  EXPECT_EQ(flushed.as<clap::EventParamValue>(1).value, 0.25);
  EXPECT_EQ(flushed.as<clap::EventParamGesture>(2).paramId, 2u);
  // While processing they ride on the next block.
  adapter.start();
  adapter.instrument->noteToHost(corvane::HostNote::beginEdit, 5, 0.0f);
  adapter.instrument->noteToHost(corvane::HostNote::automate, 5, 0.75f);
  EXPECT_EQ(adapter.host.flushRequests, 3);
  EXPECT_EQ(adapter.process(32).types(),
            (std::vector<uint16_t>{clap::kEventParamGestureBegin, clap::kEventParamValue}));
  EXPECT_TRUE(adapter.process(32).stored.empty());
  // A whole new program from the sound-design file: every value read again.
  adapter.instrument->noteToHost(corvane::HostNote::updateDisplay, 0, 0.0f);
  EXPECT_EQ(adapter.host.rescans,
            std::vector<uint32_t>{clap::kParamRescanValues | clap::kParamRescanText});
  EXPECT_EQ(adapter.host.dirtyMarks, 1);
}

TEST(ClapParams, ValuesOutlastAReactivationAtAnotherRate) {
  Adapter adapter;
  adapter.flush(Events().param(0, kHighPass, 0.3).param(0, kProgram, 4.0));
  const double before = adapter.value(kHighPass);
  adapter.start(44100.0);
  EXPECT_EQ(adapter.value(kHighPass), before);
  adapter.plugin->stopProcessing(adapter.plugin);
  adapter.plugin->deactivate(adapter.plugin);
  adapter.active = adapter.processing = false;
  adapter.start(96000.0);
  EXPECT_EQ(adapter.value(kHighPass), before);
  EXPECT_EQ(adapter.value(kProgram), 4.0);
}
