// .fxp and .fxb files through the built tool: written from a plug-in, loaded
// into a fresh one, refused when they do not fit; and Corvane's sound surviving
// the trip sample for sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "corvane-render/preset_file.h"
#include "tests/tools/probe/probe_effect.h"
#include "tests/tools/tool_run.h"

using namespace render_test;
using render::PresetFile;
using render::PresetKind;

namespace {

// A parse failure is reported with the path, but the preset is still returned. Callers therefore
// use .at(0) on programs, which throws on an empty list where [0] would read past it.
PresetFile readPreset(const std::string& path) {
  const std::string bytes = readBytes(path);
  PresetFile preset;
  std::string error;
  EXPECT_TRUE(render::parsePreset(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  preset, error))
      << path << ": " << error;
  return preset;
}

// Writes whatever the struct says without asking whether a plug-in could take it, which is how the
// tests below make files with wrong ids, counts and sizes.
void writePreset(const std::string& path, const PresetFile& preset) {
  const std::vector<uint8_t> bytes = render::serializePreset(preset);
  writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Starts from a preset whose header suits the probe plug-in, so a test changes only the field it
// is about. The chunk and the programs are left empty for the caller to fill.
PresetFile probePreset(PresetKind kind, bool opaque) {
  PresetFile p;
  p.kind = kind;
  p.opaque = opaque;
  p.pluginId = probe::kUniqueId;
  if (kind == PresetKind::bank) {
    // Version 2 is the bank layout that stores the current program; without it the 1 set below
    // would not travel in the file.
    p.version = 2;
    p.currentProgram = 1;
    p.numPrograms = 3;  // the probe's
  }
  return p;
}

// Copies the characters only; no terminating zero enters the chunk.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The first list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<std::string> concatArgs(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// For commands that must succeed. A failure is recorded with the tool's output and the test
// continues, so later checks on files that were not written may fail as well.
ToolResult run(const std::vector<std::string>& args) {
  ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return r;
}

void expectOutput(const ToolResult& r, const std::string& text) {
  EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

}  // namespace

TEST(PresetFiles, ChunksOfAPluginTravelAsFxpAndFxb) {
  const std::string plugin = probePath("entry");
  // The extension decides what is saved: .fxp takes the current program and .fxb the whole bank.
  // The second save uses .FXB to show that case does not matter.
  run({"--plugin", plugin, "--program", "2", "--save-preset", scratch("probe.fxp")});
  const PresetFile program = readPreset(scratch("probe.fxp"));
  EXPECT_EQ(program.kind, PresetKind::program);
  EXPECT_TRUE(program.opaque);
  EXPECT_EQ(program.pluginId, probe::kUniqueId);
  EXPECT_EQ(program.pluginVersion, 1);
  EXPECT_EQ(program.numParams, 2);
  // A program chunk still has one entry in programs, which carries the name from the header; the
  // sound itself is in chunk.
  EXPECT_EQ(program.programs.at(0).name, "Alto Sax");
  EXPECT_EQ(program.chunk, bytesOf("probe program"));

  run({"--plugin", plugin, "--program", "2", "--save-preset", scratch("probe.FXB")});
  const PresetFile bank = readPreset(scratch("probe.FXB"));
  EXPECT_EQ(bank.kind, PresetKind::bank);
  EXPECT_EQ(bank.version, 2);
  // The bank header records the program that --program 2 had selected when the file was saved.
  EXPECT_EQ(bank.currentProgram, 2);
  EXPECT_EQ(bank.numPrograms, 3);
  EXPECT_EQ(bank.chunk, bytesOf("probe bank"));

  // Into a fresh instance: the bank's chunk and its current program, then a
  // program chunk into the program --program chose.
  PresetFile otherBank = probePreset(PresetKind::bank, true);
  otherBank.chunk = bytesOf("other bank");
  writePreset(scratch("other.fxb"), otherBank);
  PresetFile otherProgram = probePreset(PresetKind::program, true);
  otherProgram.chunk = bytesOf("other program");
  writePreset(scratch("other.fxp"), otherProgram);
  // Both --load-preset options must take effect: the bank's chunk comes out in b.bin and the
  // program's chunk in back.fxp. No --program is given, so current program 1 can only come from
  // the bank's header, where probePreset put it.
  const ToolResult r = run({"--plugin", plugin, "--load-preset", scratch("other.fxp"),
                            "--load-preset", scratch("other.fxb"), "--save-bank", scratch("b.bin"),
                            "--save-preset", scratch("back.fxp"), "--info"});
  expectOutput(r, "current program: 1 alto sax\n");
  // --save-bank writes the bare chunk with no preset header, so the file is the chunk's text and
  // nothing more.
  EXPECT_EQ(readBytes(scratch("b.bin")), "other bank");
  EXPECT_EQ(readPreset(scratch("back.fxp")).chunk, bytesOf("other program"));
}

TEST(PresetFiles, APluginWithoutChunksTravelsAsParameterValues) {
  const std::string plugin = probePath("values");
  // The two values go into program 1 alone. They are exact in binary, so they can be compared with
  // == after the trip through the file.
  run({"--plugin", plugin, "--program", "1", "--param", "0=0.25", "--param", "1=0.75",
       "--save-preset", scratch("values.fxb")});
  const PresetFile bank = readPreset(scratch("values.fxb"));
  EXPECT_FALSE(bank.opaque);
  EXPECT_EQ(bank.currentProgram, 1);
  ASSERT_EQ(bank.programs.size(), 3u);
  // Programs 0 and 2 keep their untouched values. A save that repeated the current program's
  // values for the whole bank would put 0.25 and 0.75 here too.
  EXPECT_EQ(bank.programs[0], (render::PresetProgram{"Bright Lead", {0.0f, 0.5f}}));
  EXPECT_EQ(bank.programs[1], (render::PresetProgram{"alto sax", {0.25f, 0.75f}}));
  EXPECT_EQ(bank.programs[2], (render::PresetProgram{"Alto Sax", {0.0f, 0.5f}}));

  // A fresh instance gets every program's values and the current program back.
  ToolResult r = run({"--plugin", plugin, "--load-preset", scratch("values.fxb"), "--info"});
  expectOutput(r, "current program: 1 alto sax\n");
  expectOutput(r, "parameter 0: name \"Tail\" label \"s\" value 0.250000");
  expectOutput(r, "parameter 1: name \"Tone\" label \"\" value 0.750000");

  // One program's values and name, into another program.
  run({"--plugin", plugin, "--param", "1=0.125", "--save-preset", scratch("values.fxp")});
  EXPECT_EQ(readPreset(scratch("values.fxp")).programs.at(0),
            (render::PresetProgram{"Bright Lead", {0.0f, 0.125f}}));
  r = run({"--plugin", plugin, "--program", "2", "--load-preset", scratch("values.fxp"), "--info"});
  // The name travels with the values: program 2 was "Alto Sax" until the load replaced it.
  expectOutput(r, "current program: 2 Bright Lead\n");
  expectOutput(r, "value 0.125000");
}

TEST(PresetFiles, FilesThatDoNotFitThePluginAreRefusedWithExitCode5) {
  PresetFile wrongId = probePreset(PresetKind::program, true);
  // The id is the only thing wrong in this preset; the text expected below shows it as 'qvrz'
  // against the probe's 'Prb1'.
  wrongId.pluginId = 0x7176727A;
  wrongId.chunk = bytesOf("x");
  writePreset(scratch("corvane.fxp"), wrongId);
  PresetFile threeValues = probePreset(PresetKind::program, false);
  threeValues.programs = {{"three", {0.0f, 0.0f, 0.0f}}};
  writePreset(scratch("three.fxp"), threeValues);
  PresetFile fourPrograms = probePreset(PresetKind::bank, false);
  fourPrograms.currentProgram = 0;
  // Each program has two values, as the plug-in expects, so only the number of programs can be at
  // fault.
  fourPrograms.programs.assign(4, {"p", {0.0f, 0.0f}});
  writePreset(scratch("four.fxb"), fourPrograms);
  PresetFile pastTheBank = probePreset(PresetKind::bank, true);
  // The probe's programs are 0 to 2, so 3 is the first index past the end.
  pastTheBank.currentProgram = 3;
  pastTheBank.chunk = bytesOf("bank");
  writePreset(scratch("past.fxb"), pastTheBank);
  PresetFile emptyChunk = probePreset(PresetKind::program, true);
  writePreset(scratch("empty_chunk.fxp"), emptyChunk);
  // The probe has 3 programs, so 0 and 4 miss on either side and 0x7FFFFFFF is the largest count
  // the field can hold. The decimal count goes into the file name, which is how the table below
  // arrives at count_2147483647.fxb.
  for (const int32_t count : {0, 4, 0x7FFFFFFF}) {
    PresetFile counted = probePreset(PresetKind::bank, true);
    counted.numPrograms = count;
    counted.chunk = bytesOf("bank");
    writePreset(scratch("count_" + std::to_string(count) + ".fxb"), counted);
  }
  // Dropping the last byte leaves a declared size larger than the file. The current program of 3
  // is still wrong as well, but parsing fails first, so "cut short" is the reason expected.
  std::string cut = readBytes(scratch("past.fxb"));
  writeBytes(scratch("cut.fxb"), cut.substr(0, cut.size() - 1));
  // The lambda is called on the spot to build the file's bytes. This preset fits in id and kind
  // and has a chunk, so it gets as far as the plug-in, and it is the probe that turns it down.
  writeBytes(scratch("refused.fxp"), [] {
    PresetFile p = probePreset(PresetKind::program, true);
    p.chunk = bytesOf("REFUSE this");
    const std::vector<uint8_t> b = render::serializePreset(p);
    return std::string(b.begin(), b.end());
  }());
  writeBytes(scratch("text.fxp"), "not a preset");

  const std::string chunks = probePath("entry");
  const std::string values = probePath("values");
  // Each row names the plug-in to load, the file to give it and a fragment of the expected reason.
  // past.fxb appears twice: a plug-in that takes chunks objects to its current program, and one
  // that holds plain values objects to the chunk itself. absent.fxb is not written above, so it
  // stands for a file that does not exist.
  const struct {
    std::string plugin;
    std::string file;
    std::string says;
  } cases[] = {
      {chunks, "corvane.fxp", "the preset is for the plug-in 'qvrz', and this plug-in is 'Prb1'"},
      {values, "three.fxp", "program 0 holds 3 parameter values, and the plug-in has 2 parameters"},
      {values, "four.fxb", "the bank holds 4 programs, and the plug-in has 3"},
      {chunks, "past.fxb", "the bank's current program 3 is not one of the plug-in's 3"},
      {values, "past.fxb", "does not take its state as chunks"},
      {chunks, "empty_chunk.fxp", "the preset's chunk is empty"},
      {chunks, "count_0.fxb", "the bank says it holds 0 programs, and the plug-in has 3"},
      {chunks, "count_4.fxb", "the bank says it holds 4 programs, and the plug-in has 3"},
      {chunks, "count_2147483647.fxb", "the bank says it holds 2147483647 programs"},
      {chunks, "cut.fxb", "cut short"},
      {chunks, "text.fxp", "does not begin with 'CcnK'"},
      {chunks, "absent.fxb", "absent.fxb: no such file"},
      {chunks, "refused.fxp", "refused.fxp: the plug-in refused the program chunk"},
  };
  for (const auto& c : cases) {
    const ToolResult r =
        runTool({"--plugin", c.plugin, "--load-preset", scratch(c.file), "--info"});
    EXPECT_EQ(r.exitCode, 5) << c.file << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.file << "\n" << r.output;
    // Checked before anything is handed over or printed.
    EXPECT_EQ(r.output.find("effect name"), std::string::npos) << c.file;
  }
  // A name with neither extension gives exit code 2, since the kind of preset to write cannot be
  // told from it.
  const ToolResult badName = runTool({"--plugin", chunks, "--save-preset", scratch("p.txt")});
  EXPECT_EQ(badName.exitCode, 2);
  EXPECT_NE(badName.output.find("must end in .fxp (one program) or .fxb (the bank)"),
            std::string::npos)
      << badName.output;
  // The name is good here and the write fails, which gives 6, apart from the 5 used for presets
  // that cannot be loaded.
  const ToolResult noFolder =
      runTool({"--plugin", chunks, "--save-preset", "/nonexistent-dir/p.fxp"});
  EXPECT_EQ(noFolder.exitCode, 6) << noFolder.output;
}

// Corvane edited with `edit` and saved to `file`; a fresh instance given
// `before` and then the file. Both play the same music: the saved files and
// the samples must be the same, and differ from the unedited `program`.
static void expectSameChunksAndSamples(const std::string& program,
                                       const std::vector<std::string>& edit,
                                       const std::vector<std::string>& before,
                                       const std::string& file) {
  const std::string midi = example("brass_stabs.mid");
  std::vector<std::string> first{"--program", program};
  first.insert(first.end(), edit.begin(), edit.end());
  // One run both saves the preset and renders the music, so the file and the samples describe the
  // same state. No --plugin is given, so the tool uses its default plug-in.
  run(concatArgs(first, {"--save-preset", scratch(file), midi, scratch(file + ".wav")}));
  // The fresh instance also saves and renders in one run, under other names so that the first
  // results remain for comparison.
  run(concatArgs(before, {"--load-preset", scratch(file), "--save-preset", scratch("again_" + file),
                          midi, scratch("again.wav")}));
  // Comparing the saved bytes catches state that was lost but cannot be heard in this piece of
  // music.
  EXPECT_EQ(readBytes(scratch("again_" + file)), readBytes(scratch(file)));
  const ToolResult same =
      runTool({"--compare", scratch(file + ".wav"), scratch("again.wav"), "--tolerance", "0"});
  EXPECT_EQ(same.exitCode, 0) << same.output;
  // The edit is audible, so the comparison above means something.
  run({"--program", program, midi, scratch("unedited.wav")});
  // Exit code 1 is how --compare reports files that differ. If the edit changed nothing audible, a
  // load that did nothing would pass the check above.
  EXPECT_EQ(runTool({"--compare", scratch(file + ".wav"), scratch("unedited.wav")}).exitCode, 1);
}

TEST(PresetFiles, CorvaneBankRoundTripKeepsChunksAndSamples) {
  // The bank selects its current program, which applies the edited record.
  // The live filters travel in the chunk's trailer and are applied to the
  // program the bank selects.
  expectSameChunksAndSamples(
      "Horn", {"--param", "0=0.7", "--param", "1=0.3", "--param", "4=0.3", "--param", "5=0.25"}, {},
      "edited.fxb");
  // "Horn" is program 9, the one selected when the bank was saved.
  EXPECT_EQ(readPreset(scratch("edited.fxb")).currentProgram, 9);
}

TEST(PresetFiles, CorvaneProgramRoundTripKeepsChunksAndSamples) {
  // Window shapes the carrier table, which only an application of the record
  // builds: the restored current program must be applied again to sound so.
  expectSameChunksAndSamples("Horn",
                             {"--param", "0=0.3", "--param", "2=0.8", "--param", "3=0.2", "--param",
                              "4=0.3", "--param", "5=0.25"},
                             {"--program", "Horn"}, "horn.fxp");
  const PresetFile horn = readPreset(scratch("horn.fxp"));
  EXPECT_EQ(horn.chunk.size(), static_cast<size_t>(corvane::kProgramChunkBytes));
  EXPECT_EQ(horn.programs.at(0).name, "Horn");
}

// Corvane takes a chunk whose first header passes but that holds no whole
// record and loads nothing from it: the tool refuses it with a reason, as
// .fxp, .fxb and raw chunk files, before the plug-in sees it.
TEST(PresetFiles, CorvaneChunksWithNoWholeRecordAreRefused) {
  // Starts from a preset the tool wrote itself, so the id and the header are right and only the
  // cuts below can cause a refusal.
  run({"--program", "Horn", "--save-preset", scratch("whole.fxp")});
  PresetFile cut = readPreset(scratch("whole.fxp"));
  // Makes sure that resize(327) shortens the chunk; on a smaller one it would add zeros instead.
  ASSERT_GE(cut.chunk.size(), 328u);
  // One byte less than the 328 of a whole record, the closest miss there is.
  cut.chunk.resize(327);
  writePreset(scratch("cut327.fxp"), cut);
  // The copy brings the right id along. Its 20 programs match the plug-in, so the count check
  // passes and the 44-byte chunk is what gets refused.
  PresetFile bank = cut;
  bank.kind = PresetKind::bank;
  bank.version = 1;
  bank.numPrograms = 20;
  bank.chunk.resize(44);
  bank.programs.clear();
  writePreset(scratch("cut44.fxb"), bank);
  // The same cut chunk without a preset header, for the two options that read raw chunks.
  writeBytes(scratch("cut327.bin"), std::string(cut.chunk.begin(), cut.chunk.end()));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--load-preset", scratch("cut327.fxp")}, "cut327.fxp: the chunk holds no whole Corvane"},
      {{"--load-preset", scratch("cut44.fxb")}, "cut44.fxb: the chunk holds no whole Corvane"},
      {{"--load-program", scratch("cut327.bin")}, "(327 bytes, and a record has 328)"},
      {{"--load-bank", scratch("cut327.bin")}, "cut327.bin: the chunk holds no whole"},
  };
  for (const auto& c : cases) {
    // --list-programs gives the tool something to print, so the absence of "Alto Sax" below shows
    // that it stopped at the load.
    const ToolResult r = runTool(concatArgs(c.args, {"--list-programs"}));
    EXPECT_EQ(r.exitCode, 5) << c.args[1] << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Alto Sax"), std::string::npos) << "listed as if loaded";
  }
  for (const char* name : {"whole.fxp", "cut327.fxp", "cut44.fxb", "cut327.bin"})
    std::remove(scratch(name).c_str());
}

TEST(PresetFiles, FactoryBankFileIsWhatTheToolWritesAndLoadsBackToTheFactoryBank) {
  const std::string factory = example("factory.fxb");
  // No program or parameter is chosen, so this is the bank as the plug-in starts up. It must match
  // the example file byte for byte.
  run({"--save-preset", scratch("factory_now.fxb")});
  EXPECT_EQ(readBytes(scratch("factory_now.fxb")), readBytes(factory))
      << "examples/factory.fxb is out of date: write it again with "
         "corvane-render --save-preset examples/factory.fxb";

  run({"--save-bank", scratch("factory_bank.bin")});
  const std::string fresh = readBytes(scratch("factory_bank.bin"));
  // The loop below cuts bytes 2624 to 2951 out of this string, so a short file has to stop the
  // test here.
  ASSERT_EQ(fresh.size(), static_cast<size_t>(corvane::kBankChunkBytes));
  // Every program replaced by "Tuba" first, so the load has work to do.
  std::string tubas;
  // Program 8 is "Tuba" and starts at 8 * 328 = 2624. Twenty copies give 6560 bytes, a record for
  // each program.
  for (int k = 0; k < 20; ++k) tubas += fresh.substr(8 * 328, 328);
  writeBytes(scratch("tubas.bin"), tubas);
  // The result equals the factory bank only if the preset is applied after the raw bank; the other
  // way round, the tubas would remain.
  run({"--load-bank", scratch("tubas.bin"), "--load-preset", factory, "--save-bank",
       scratch("restored.bin")});
  EXPECT_EQ(readBytes(scratch("restored.bin")), fresh);
}
