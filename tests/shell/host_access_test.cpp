// Programs and parameters as the host reaches them.
#include <climits>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "state_test_support.h"
#include "support/vst_events.h"

namespace corvane::state_test {
namespace {

using HostAccessTest = StatePluginTest;

// Fetches a name through the indexed query. The buffer starts full of 'x' without a zero, so the
// call has to write a terminated text even when it answers false.
std::string indexedName(quvVst& plugin, int32_t index, bool* found = nullptr) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  bool result = plugin.getProgramNameIndexed(0, index, text);
  if (found) *found = result;
  return text;
}

TEST_F(HostAccessTest, ProgramNamesByNumber) {
  char name[64];
  plugin->getProgramName(name);
  EXPECT_STREQ(name, "Alto Sax");

  // Valid numbers run from 0 to 19. 18 and 19 exist but have empty names, so an empty text alone
  // does not mean that a program is missing; only the returned flag tells the two apart.
  struct Case {
    int32_t index;
    bool found;
    const char* name;
  };
  const Case cases[] = {
      {0, true, "Alto Sax"}, {5, true, "Trumpet 3"}, {18, true, ""},       {19, true, ""},
      {-1, false, ""},       {20, false, ""},        {INT_MIN, false, ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a result that was never handed over cannot
    // pass.
    bool found = !c.found;
    EXPECT_EQ(indexedName(*plugin, c.index, &found), c.name) << "program " << c.index;
    EXPECT_EQ(found, c.found) << "program " << c.index;
  }
}

TEST_F(HostAccessTest, ProgramNameIsCutTo24CharactersEvenWithoutTerminator) {
  std::vector<unsigned char> records = bank();
  // Overwrites the whole name field of the third record, its last byte included, so no zero is
  // left to stop a copy that looks only for the end of the text.
  std::memset(records.data() + 2 * sizeof(ProgramRecord) + offsetof(ProgramRecord, name), 'N',
              sizeof program(2).name);  // as a chunk may leave it
  // Loading a whole bank (last argument false) answers the number of bytes taken. The result is
  // asserted because the checks below mean nothing if the bank was refused.
  ASSERT_EQ(plugin->setChunk(records.data(), static_cast<int32_t>(records.size()), false),
            static_cast<int32_t>(records.size()));
  // Both ways to the name are checked: by number while another program is current, then as the
  // current program after selecting it.
  EXPECT_EQ(indexedName(*plugin, 2), std::string(24, 'N'));
  plugin->setProgram(2);
  char name[64];
  plugin->getProgramName(name);
  EXPECT_EQ(std::string(name), std::string(24, 'N'));
}

TEST_F(HostAccessTest, SetProgramSelectsAppliesAndRefreshes) {
  // kUnset in each entry makes a refresh visible: an entry that setProgram does not rewrite keeps
  // the marker.
  fillParamCache(kUnset);
  plugin->editorState.editorWindow = fakeEditorWindow();
  plugin->editorState.fullRepaintCount = 0;
  plugin->setProgram(5);

  EXPECT_EQ(core().currentProgramNumber, 5);
  EXPECT_EQ(plugin->getProgram(), 5);
  // The engine points at the record inside the bank rather than at a copy, so the address itself
  // is compared.
  EXPECT_EQ(engine().currentProgram, &program(5));
  EXPECT_EQ(engine().highPass.frequency, program(5).hpfFreq);
  char name[64];
  plugin->getProgramName(name);
  EXPECT_STREQ(name, "Trumpet 3");
  expectParamCacheFresh();
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 1);
}

TEST_F(HostAccessTest, SetProgramWithCurrentNumberRefreshesWithoutReapplying) {
  plugin->setProgram(3);
  // The live filter keeps its own frequency, so writing to the record does not reach it until the
  // program is applied.
  program(3).hpfFreq = 321.0f;  // applied only if the program were re-applied
  float liveHighPass = engine().highPass.frequency;
  fillParamCache(kUnset);
  plugin->editorState.editorWindow = fakeEditorWindow();
  plugin->editorState.fullRepaintCount = 4;

  plugin->setProgram(3);
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);
  expectParamCacheFresh();
  // From 4 to 1: the request sets the count rather than adding to it, so repeated program changes
  // do not pile up repaints.
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 1);
}

TEST_F(HostAccessTest, SetProgramWithoutEditorRequestsNoRepaint) {
  plugin->editorState.fullRepaintCount = 0;
  plugin->setProgram(4);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 0);
}

TEST_F(HostAccessTest, SetProgramOutsideTheProgramsChangesNothing) {
  plugin->setProgram(2);
  fillParamCache(kUnset);
  plugin->editorState.editorWindow = fakeEditorWindow();
  plugin->editorState.fullRepaintCount = 0;
  auto before = bank();
  // -1 and 20 are the nearest numbers on either side of the valid range; the two extremes would
  // expose arithmetic done on the number before it is checked.
  for (int32_t p : {-1, 20, 21, INT_MIN, INT_MAX}) {
    plugin->setProgram(p);
    EXPECT_EQ(core().currentProgramNumber, 2) << p;
    EXPECT_EQ(plugin->getProgram(), 2) << p;
    EXPECT_EQ(engine().currentProgram, &program(2)) << p;
  }
  // A refused number must not even refresh the cache, unlike selecting the current program again,
  // which does.
  EXPECT_EQ(core().paramCache[0], kUnset);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 0);
  EXPECT_EQ(bank(), before);
}

// Puts three controls in the editor's list: the first and third show parameter 0, the second
// parameter 1. Marking parameter 0 therefore has to pass over a control that does not match and go
// on to the end, not stop at the first hit.
class ParameterMarksTest : public StatePluginTest {
 protected:
  void SetUp() override {
    StatePluginTest::SetUp();
    for (int k = 0; k < 3; ++k) {
      controls[k] = GuiControl{};
      controls[k].paramIndex = k == 1 ? 1 : 0;
      controls[k].next = k < 2 ? &controls[k + 1] : nullptr;
    }
    plugin->editorState.controlList = &controls[0];
  }
  void clearMarks() {
    for (GuiControl& c : controls) c.changed = 0;
  }
  GuiControl controls[3];
};

TEST_F(ParameterMarksTest, NewValueIsAppliedStoredAndMarksItsControls) {
  plugin->setParameter(0, 0.3f);
  EXPECT_EQ(engine().currentProgram->windowAmount, 30);  // trunc(100.9 * 0.3)
  // The cache keeps the host's 0.3 itself, although the program stores only the whole number 30.
  EXPECT_EQ(core().paramCache[0], 0.3f);
  EXPECT_EQ(controls[0].changed, 1);
  EXPECT_EQ(controls[1].changed, 0);
  EXPECT_EQ(controls[2].changed, 1);
}

TEST_F(ParameterMarksTest, EqualValueIsAppliedButMarksNothing) {
  plugin->setParameter(0, 0.3f);
  // The first call has marked two controls; without clearing them the marks of the second call
  // could not be told apart.
  clearMarks();
  ASSERT_NE(engine().carrierTable, nullptr);
  engine().carrierTable[0] = 12345.0f;  // the rebuild of the carrier table overwrites this
  plugin->setParameter(0, 0.3f);
  EXPECT_NE(engine().carrierTable[0], 12345.0f);
  for (const GuiControl& c : controls) EXPECT_EQ(c.changed, 0);
}

TEST_F(ParameterMarksTest, IndexOutsideTheParametersChangesNothing) {
  fillParamCache(kUnset);
  auto before = bank();
  float liveHighPass = engine().highPass.frequency;
  // 6 is the first index past the six parameters.
  for (int32_t index : {-1, 6, INT_MAX, INT_MIN}) plugin->setParameter(index, 0.5f);
  EXPECT_EQ(bank(), before);
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);
  for (int i = 0; i < core().numParams; ++i) EXPECT_EQ(core().paramCache[i], kUnset);
  for (const GuiControl& c : controls) EXPECT_EQ(c.changed, 0);
}

// A query served by the read-back cache leaves paramCache as it was; one that
// reads stores what it read there (getParameter) or leaves it too (the text).
TEST_F(HostAccessTest, ValueReadServesExactlyOneFollowingValueQuery) {
  plugin->setParameter(2, 1.0f);
  // The returned value is the same whether a query reads or is served, so the test tells them
  // apart by paramCache: a read through getParameter replaces kUnset, a served query leaves it.
  fillParamCache(kUnset);
  EXPECT_EQ(plugin->getParameter(2), 1.0f);  // read
  EXPECT_EQ(core().paramCache[2], 1.0f);
  core().paramCache[2] = kUnset;
  EXPECT_EQ(plugin->getParameter(2), 1.0f);  // served
  EXPECT_EQ(core().paramCache[2], kUnset);
  EXPECT_EQ(plugin->getParameter(2), 1.0f);  // read again
  EXPECT_EQ(core().paramCache[2], 1.0f);
}

TEST_F(HostAccessTest, ValueReadServesTheFollowingDisplayQuery) {
  plugin->setParameter(4, 0.5f);  // 755 Hz
  // The factor is 1/1490, the inverse of the way in: 0.5 * 1490 + 10 = 755 Hz, and (755 - 10) /
  // 1490 is 0.5 again.
  EXPECT_EQ(plugin->getParameter(4), (755.0f - 10.0f) * 0.00067114097f);
  core().paramCache[4] = kUnset;
  char text[16];
  plugin->getParameterDisplay(4, text);  // served by the read above
  EXPECT_STREQ(text, "755");
  plugin->getParameter(4);  // the entry is gone: this one reads
  EXPECT_EQ(core().paramCache[4], (755.0f - 10.0f) * 0.00067114097f);
}

TEST_F(HostAccessTest, DisplayReadServesTheFollowingValueQueryAndLeavesParamCache) {
  plugin->setParameter(3, 1.0f);  // a sustain stretch of 100
  core().paramCache[3] = kUnset;
  char text[16];
  plugin->getParameterDisplay(3, text);
  EXPECT_STREQ(text, "100");
  // The factor is 1/199, so a stretch of 100 reads as (100 + 99) / 199, the top of the range. The
  // display query made this read, which is why paramCache still holds kUnset below.
  EXPECT_EQ(plugin->getParameter(3), (100.0f + 99.0f) * 0.0050251256f);
  EXPECT_EQ(core().paramCache[3], kUnset);
}

TEST_F(HostAccessTest, QueryForAnotherIndexReplacesTheCachedRead) {
  plugin->getParameter(2);
  // The read-back cache holds a single entry, so reading parameter 0 pushes out the one for
  // parameter 2.
  plugin->getParameter(0);
  core().paramCache[2] = kUnset;
  plugin->getParameter(2);
  EXPECT_NE(core().paramCache[2], kUnset) << "read, not served";
}

// What a block's controllers write (20 is the modulation depth) is what the
// next query reads, even one that a read just before would have served.
TEST_F(HostAccessTest, ControllersInABlockForgetTheCachedRead) {
  plugin->setParameter(1, 0.0f);
  // This read leaves 0.0 ready to serve the next query; if the block did not drop it, the query
  // after the block would answer 0.0.
  EXPECT_EQ(plugin->getParameter(1), 0.0f);
  // Needed before the event: a suspended plugin would queue nothing.
  plugin->resume();
  plugin->processEvents(corvane::testing::EventList().midi(0, 0xB0, 20, 127).get());
  float left[64], right[64];
  float* outputs[2] = {left, right};
  plugin->processReplacing(nullptr, outputs, 64);
  EXPECT_EQ(plugin->getParameter(1), valueFromSetting(1, program(0).modDepth));
  // Guards the check above, which would also hold if the controller had done nothing and both
  // sides were still zero.
  EXPECT_GT(program(0).modDepth, 0);
}

// A value read before a change by the host or the editor must not answer a
// query after it.
TEST_F(HostAccessTest, ChangesForgetTheCachedRead) {
  // A read of another index first, so that this one is fresh and would serve
  // the next query.
  auto freshRead = [&] {
    plugin->getParameter(3);
    plugin->getParameter(2);
  };
  plugin->setParameter(2, 1.0f);
  freshRead();
  plugin->setParameter(2, 0.0f);
  EXPECT_EQ(plugin->getParameter(2), 0.0f);

  freshRead();
  plugin->setProgram(1);
  // The factor is 1/180, so an attack scale of -80 reads as 0 and one of 100 as 1.
  EXPECT_EQ(plugin->getParameter(2), (program(1).attackScale + 80) * 0.0055555557f);

  freshRead();
  ProgramRecord replacement = program(1);
  replacement.attackScale = 100;
  // With true as the last argument the chunk is a single record and replaces the current program,
  // number 1 since the call above. Its attack scale of 100 then reads as (100 + 80) / 180 = 1.
  EXPECT_EQ(plugin->setChunk(&replacement, kRecordSize, true), kRecordSize);
  EXPECT_EQ(plugin->getParameter(2), 1.0f);

  freshRead();
  // Goes through the EditorHost interface, the editor's own way in, which must drop the cached
  // read just as the host's calls do.
  EditorHost& editor = *plugin;
  editor.sendValue(2, 0.0f, true);
  EXPECT_EQ(plugin->getParameter(2), 0.0f);
}

TEST_F(HostAccessTest, IndicesOutsideTheParametersReadAsNothing) {
  fillParamCache(kUnset);
  for (int32_t index : {-1, 6, 44, INT_MAX, INT_MIN}) {
    char text[16];
    EXPECT_EQ(plugin->getParameter(index), 0.0f) << index;
    // The buffer is refilled before each query so that an empty text proves that the zero was
    // written by this call and not by the one before.
    std::memset(text, 'x', sizeof text);
    plugin->getParameterDisplay(index, text);
    EXPECT_STREQ(text, "") << index;
    std::memset(text, 'x', sizeof text);
    plugin->getParameterName(index, text);
    EXPECT_STREQ(text, "") << index;
    std::memset(text, 'x', sizeof text);
    plugin->getParameterLabel(index, text);
    EXPECT_STREQ(text, "") << index;
  }
  // An index outside the range must not leave a trace in the entries of the real parameters
  // either.
  for (int i = 0; i < core().numParams; ++i) EXPECT_EQ(core().paramCache[i], kUnset);
}

TEST_F(HostAccessTest, NamesAndLabelsAsTheHostReceivesThem) {
  // Names are limited by the core's paramStringLength of 8, which "Modulati" fills exactly.
  const char* names[] = {"Window", "Modulati", "Atack", "Sustain", "HPF", "LPF"};
  const char* labels[] = {"[%]", "[%]", "[%]", "[%]", "[Hz]", "[Hz]"};
  for (int i = 0; i < 6; ++i) {
    char text[16];
    plugin->getParameterName(i, text);
    EXPECT_STREQ(text, names[i]);
    plugin->getParameterLabel(i, text);
    EXPECT_STREQ(text, labels[i]);
  }
}

TEST_F(HostAccessTest, MissingStringsTableGivesEmptyTexts) {
  const char* const* saved = core().strings;
  core().strings = nullptr;
  char text[16] = "x";
  plugin->getParameterName(0, text);
  EXPECT_STREQ(text, "");
  // The first query has emptied the text; without a new filling the second check would pass even
  // if nothing were written.
  std::strcpy(text, "x");
  plugin->getParameterLabel(0, text);
  EXPECT_STREQ(text, "");
  core().strings = saved;
}

}  // namespace
}  // namespace corvane::state_test
