// The base's routing of host opcodes and its record's entry points, seen
// through a small plug-in that logs what reaches it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vst/audio_effect.h"

namespace vst {
namespace {

// printf-style text; plain string concatenation trips a false -Wrestrict in
// GCC 12 at -O3.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // A longer text would be cut to 95 characters and still terminated; the log lines compared below
  // are far shorter.
  char text[96];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

// Belongs to the fixture and not to the plug-in, so that the two flags set by the destructors can
// still be read once those objects are gone.
struct Log {
  std::vector<std::string> calls;
  bool destroyed = false;
  bool editorDestroyed = false;
  void add(const std::string& call) { calls.push_back(call); }
};

class TestEditor : public AEffEditor {
 public:
  TestEditor(AudioEffect* effect, Log& log) : AEffEditor(effect), log_(log) {}
  ~TestEditor() override { log_.editorDestroyed = true; }
  bool getRect(ERect** rect) override {
    *rect = &fixedRect;
    return true;
  }
  bool open(void* parent) override {
    log_.add(parent ? "open(window)" : "open(null)");
    return true;
  }
  void close() override { log_.add("close"); }
  void idle() override { log_.add("idle"); }
  // A member, because getRect hands out its address and the host reads it after the call returns.
  ERect fixedRect{0, 0, 104, 364};

 private:
  Log& log_;
};

// Most overrides write down the call and some pass it on to the base, so a test can check both
// what was routed and what state it left. The null host and the counts of 20 programs and 6
// parameters are what the tests below rely on.
class TestPlugin : public AudioEffectX {
 public:
  explicit TestPlugin(Log& log) : AudioEffectX(nullptr, 20, 6), log_(log) {}
  ~TestPlugin() override { log_.destroyed = true; }

  void setProgram(int32_t program) override {
    log_.add(format("setProgram(%d)", program));
    // Passing the call on keeps the base's current program up to date, which effGetProgram reports
    // later.
    AudioEffectX::setProgram(program);
  }
  void suspend() override { log_.add("suspend"); }
  void resume() override { log_.add("resume"); }
  void setSampleRate(float rate) override {
    log_.add(format("setSampleRate(%d)", static_cast<int>(rate)));
    AudioEffectX::setSampleRate(rate);
  }
  // Hands out the address of its own member, so the plug-in keeps the memory and the caller must
  // not free it.
  int32_t getChunk(void** data, bool isPreset) override {
    *data = chunk_;
    log_.add(isPreset ? "getChunk(program)" : "getChunk(bank)");
    return 4;
  }
  int32_t setChunk(void*, int32_t size, bool isPreset) override {
    log_.add(format(isPreset ? "setChunk(program, %d)" : "setChunk(bank, %d)", size));
    // Returns the size it was given, which lets a test see the value after the dispatcher has
    // narrowed it.
    return size;
  }
  void setParameter(int32_t index, float value) override {
    log_.add(format("setParameter(%d, %f)", index, static_cast<double>(value)));
  }
  // The value depends on the index alone and not on setParameter, so index 2 gives 0.5 whatever
  // was set before.
  float getParameter(int32_t index) override { return 0.25f * static_cast<float>(index); }
  void getParameterName(int32_t index, char* text) override {
    std::strcpy(text, index == 1 ? "Modulat" : "Other");
  }
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override {
    // Both numbers go into the text, so that swapping index and category on the way would show.
    std::strcpy(text, format("p%dc%d", index, category).c_str());
    return true;
  }
  int32_t processEvents(VstEvents* events) override {
    log_.add(events ? "processEvents" : "processEvents(null)");
    return 1;
  }
  bool getEffectName(char* text) override {
    std::strcpy(text, "name");
    return true;
  }
  // The -1 for null differs from the 0 of a refusal, which shows whether the dispatcher asked the
  // plug-in.
  int32_t canDo(const char* text) override { return text ? 1 : -1; }
  void processReplacing(float**, float** outputs, int32_t frames) override {
    // Writes the frame count as the first sample, so the output tells which call arrived and with
    // what length.
    outputs[0][0] = static_cast<float>(frames);
  }

 private:
  Log& log_;
  char chunk_[4] = {1, 2, 3, 4};
};

class Dispatcher : public ::testing::Test {
 protected:
  // Goes through the function pointer in the record, as a host does, and not through the C++
  // object.
  intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                float opt = 0.0f) {
    AEffect* e = plugin->getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
  }
  // A test in which the plug-in is deleted must set the pointer to null, or it would be deleted
  // twice here.
  void TearDown() override {
    if (plugin) delete plugin;
  }
  Log log;
  TestPlugin* plugin = new TestPlugin(log);
};

TEST_F(Dispatcher, RecordFilledByTheBase) {
  const AEffect& e = *plugin->getAeffect();
  EXPECT_EQ(e.magic, kEffectMagic);
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(e.initialDelay, 0);
  EXPECT_EQ(e.numPrograms, 20);
  EXPECT_EQ(e.numParams, 6);
  // The cast gives the address of the AudioEffect base, the one the record has to hold to get back
  // to the object.
  EXPECT_EQ(e.object, static_cast<AudioEffect*>(plugin));
  EXPECT_NE(e.dispatcher, nullptr);
  EXPECT_NE(e.process, nullptr);
  EXPECT_NE(e.processReplacing, nullptr);
  // The double-precision entry is filled although its flag is clear, so a host that calls it
  // anyway does not jump to null.
  EXPECT_NE(e.processDoubleReplacing, nullptr);
  EXPECT_EQ(e.flags & effFlagsCanDoubleReplacing, 0);
  for (char c : e.future) ASSERT_EQ(c, 0);
}

TEST_F(Dispatcher, ProgramSelectionOnlyInsideTheRange) {
  // The low 32 bits of both huge values are 0, a valid program. They are refused only if the range
  // is checked before the value is narrowed. 19 and 20 lie on either side of the upper end.
  for (intptr_t value : {intptr_t{-1}, intptr_t{0}, intptr_t{19}, intptr_t{20}, intptr_t{1} << 40,
                         -(intptr_t{1} << 40)})
    EXPECT_EQ(call(effSetProgram, 0, value), 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"setProgram(0)", "setProgram(19)"}));
  // Still 19, so the refused values that came after it changed nothing.
  EXPECT_EQ(call(effGetProgram), 19);
}

TEST_F(Dispatcher, ChunkIndexSelectsProgramOrBank) {
  void* data = nullptr;
  EXPECT_EQ(call(effGetChunk, 0, 0, &data), 4);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(call(effGetChunk, 3, 0, &data), 4);
  EXPECT_EQ(call(effGetChunk, 0, 0, nullptr), 0);  // nowhere to put the pointer
  // The sizes below may exceed this buffer, because TestPlugin's setChunk does not read from it.
  char bytes[8] = {};
  EXPECT_EQ(call(effSetChunk, 0, 8, bytes), 8);
  EXPECT_EQ(call(effSetChunk, -1, 5, bytes), 5);
  // A pointer-wide size beyond int32 saturates rather than wrapping to 16.
  EXPECT_EQ(call(effSetChunk, 1, (intptr_t{1} << 32) + 16, bytes), INT32_MAX);
  // Index 0 means the bank and any other index used here, including -1, the program. The getChunk
  // call without a place for the pointer is missing from the list, so it was stopped before the
  // plug-in.
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"getChunk(bank)", "getChunk(program)", "setChunk(bank, 8)",
                                      "setChunk(program, 5)", "setChunk(program, 2147483647)"}));
}

TEST_F(Dispatcher, AnswersOfTheBase) {
  EXPECT_EQ(call(effCanBeAutomated, 0), 1);
  // 99 is beyond the 6 parameters: the base gives this answer without looking at the index.
  EXPECT_EQ(call(effCanBeAutomated, 99), 1);
  EXPECT_EQ(call(effGetVstVersion), 2400);
  EXPECT_EQ(call(effGetPlugCategory), 0);
  plugin->setFlag(effFlagsIsSynth, true);
  EXPECT_EQ(call(effGetPlugCategory), kPlugCategSynth);
  plugin->setFlag(effFlagsIsSynth, false);
  EXPECT_EQ(plugin->getAeffect()->flags & effFlagsIsSynth, 0);
  // Opcodes that the base does not act on, together with two numbers far outside the range, must
  // answer 0. Index, value and opt are not zero, so an argument handed back as the result would
  // show.
  for (int32_t opcode :
       {9, 16, 17, 18, 20, 21, 22, 27, 28, 30, 44, 46, 50, 57, 59, 71, 72, 100, -1, 1 << 20})
    EXPECT_EQ(call(opcode, 1, 1, nullptr, 1.0f), 0) << opcode;
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(Dispatcher, StateChangesReachTheirOperations) {
  call(effMainsChanged, 0, 1);
  call(effMainsChanged, 0, 0);
  // Any value but 0 switches on, so -7 resumes just like 1.
  call(effMainsChanged, 0, -7);
  call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  call(effSetBlockSize, 0, 4096);
  // The block size has no entry because TestPlugin does not override that call; it is checked
  // through the getter.
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"resume", "suspend", "resume", "setSampleRate(48000)"}));
  EXPECT_EQ(plugin->getSampleRate(), 48000.0f);
  EXPECT_EQ(plugin->getBlockSize(), 4096);
  // Plain narrowing would turn this into a block size of 0; it is held at the largest int32
  // instead.
  call(effSetBlockSize, 0, intptr_t{1} << 33);
  EXPECT_EQ(plugin->getBlockSize(), INT32_MAX);
}

TEST_F(Dispatcher, TextOpcodesWithoutABufferAreRefused) {
  // The overrides copy into the buffer without looking at it, so a null one has to be caught by
  // the dispatcher.
  for (int32_t opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
                         effGetProgramNameIndexed, effGetEffectName, effGetVendorString,
                         effGetProductString, effSetProgramName})
    EXPECT_EQ(call(opcode, 1, 0, nullptr), 0) << opcode;
  EXPECT_EQ(call(effCanDo, 0, 0, nullptr), -1);  // the plug-in's own answer
  char text[64];
  EXPECT_EQ(call(effGetEffectName, 0, 0, text), 1);
  EXPECT_STREQ(text, "name");
  // The answer is 0 even though the text was filled in, unlike the 1 for the effect name: for this
  // opcode the result does not tell success.
  EXPECT_EQ(call(effGetParamName, 1, 0, text), 0);
  EXPECT_STREQ(text, "Modulat");
  EXPECT_EQ(call(effGetProgramNameIndexed, 7, 2, text), 1);  // index 7, category 2
  EXPECT_STREQ(text, "p7c2");
  EXPECT_EQ(call(effCanDo, 0, 0, const_cast<char*>("x")), 1);
}

TEST_F(Dispatcher, EditorOpcodesWithoutAnEditorAnswerZero) {
  // The calls get a real place for the rectangle, so a 0 can come only from the missing editor and
  // not from a null argument.
  ERect* rect = reinterpret_cast<ERect*>(&log);
  EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(call(effEditOpen, 0, 0, &rect), 0);
  EXPECT_EQ(call(effEditClose), 0);
  EXPECT_EQ(call(effEditIdle), 0);
  EXPECT_EQ(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
}

TEST_F(Dispatcher, EditorOpcodesReachTheRegisteredEditor) {
  auto* editor = new TestEditor(plugin, log);
  // From here the plug-in owns the editor and deletes it, which is why the test does not.
  plugin->setEditor(editor);
  EXPECT_EQ(plugin->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
  ERect* rect = nullptr;
  EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right, 364);
  // A null place is refused even with an editor, whose getRect would write through it.
  EXPECT_EQ(call(effEditGetRect, 0, 0, nullptr), 0);
  int window = 0;
  EXPECT_EQ(call(effEditOpen, 0, 0, &window), 1);
  call(effEditIdle);
  call(effEditClose);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"open(window)", "idle", "close"}));

  // Registering a second editor releases the first.
  auto* second = new TestEditor(plugin, log);
  plugin->setEditor(second);
  EXPECT_TRUE(log.editorDestroyed);
  // Cleared so that the next check speaks of the second editor and not of the first.
  log.editorDestroyed = false;
  // Null only unregisters; the caller keeps the editor.
  plugin->setEditor(nullptr);
  EXPECT_EQ(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
  EXPECT_EQ(call(effEditOpen, 0, 0, &window), 0);
  EXPECT_FALSE(log.editorDestroyed);
  // Registering it again gives the ownership back to the plug-in, so deleting the plug-in releases
  // it.
  plugin->setEditor(second);
  delete plugin;
  plugin = nullptr;
  EXPECT_TRUE(log.editorDestroyed);
}

TEST_F(Dispatcher, EffCloseDeletesThePlugInAndItsEditor) {
  plugin->setEditor(new TestEditor(plugin, log));
  // The call deletes the object it runs on, and the record goes with it, so neither may be used
  // after the answer.
  EXPECT_EQ(call(effClose), 0);
  EXPECT_TRUE(log.destroyed);
  EXPECT_TRUE(log.editorDestroyed);
  plugin = nullptr;
}

TEST_F(Dispatcher, RecordEntryPointsReachTheObject) {
  AEffect* e = plugin->getAeffect();
  // The entry points are plain functions that get the record as their first argument and find the
  // object through it.
  e->setParameter(e, 3, 0.5f);
  EXPECT_EQ(log.calls, std::vector<std::string>{"setParameter(3, 0.500000)"});
  EXPECT_EQ(e->getParameter(e, 2), 0.5f);
  float out[2] = {0.0f, 9.0f};
  float* outputs[1] = {out};
  // The null inputs are fine here because TestPlugin's version does not touch them.
  e->processReplacing(e, nullptr, outputs, 17);
  EXPECT_EQ(out[0], 17.0f);
  // The old accumulating call and the double-precision one write nothing.
  e->process(e, nullptr, outputs, 5);
  double d = 3.0;
  double* doubles[1] = {&d};
  e->processDoubleReplacing(e, nullptr, doubles, 1);
  // Had the call with 5 frames reached processReplacing, this would read 5.
  EXPECT_EQ(out[0], 17.0f);
  EXPECT_EQ(d, 3.0);
  // The null is passed on, and 1 is the plug-in's own answer; checking the event list is left to
  // the plug-in.
  EXPECT_EQ(call(effProcessEvents, 0, 0, nullptr), 1);
  // A record without its object is answered, not followed.
  AEffect orphan{};
  // The function comes from the good record but is given another one, so it has to check its
  // argument before following it.
  EXPECT_EQ(e->dispatcher(&orphan, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(e->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(Dispatcher, HostCallsWithoutAHostAnswerZero) {
  // The plug-in was built with a null host callback, so the call must return 0 and not jump
  // through it.
  EXPECT_EQ(plugin->callHost(audioMasterVersion), 0);
}

}  // namespace
}  // namespace vst
