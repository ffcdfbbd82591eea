// The built tool run as a user runs it: exit codes, printed information and
// renders through the probe plug-in, which shows what the host did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "corvane-render/wav_analysis.h"
#include "tests/tools/probe/probe_effect.h"
#include "tests/tools/smf_builder.h"
#include "tests/tools/tool_run.h"

using namespace render_test;

// Each row starts a separate tool process and must match in two ways: the exit code tells a script
// which kind of thing went wrong, and the text tells the user which file or option. In the table 2
// stands for bad arguments, 3 for an unreadable input, 4 for a plug-in that does not load, 5 for
// plug-in state and 6 for an output that cannot be created.
TEST(ToolEndToEnd, EachFailureHasItsExitCodeAndNamesTheFile) {
  const std::string midi = oneNoteFile();
  const std::string notMidi = scratch("not_midi.mid");
  // The name ends in .mid but the content begins like a WAV file, so the refusal has to come from
  // the bytes and not from the extension.
  writeBytes(notMidi, "RIFF....WAVEfmt ");
  const std::string truncated = scratch("truncated.mid");
  // The length is given because the literal holds zero bytes, which would end a plain C string.
  // The track header promises 0x40 = 64 bytes and just two follow, so the 24 bytes end inside
  // track 0.
  writeBytes(truncated, std::string("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x40\0\x90", 24));
  const std::string smpte = scratch("smpte.mid");
  // The division 0xE728 has its top bit set, which in a MIDI file means SMPTE time: 0xE7 is -25
  // (25 frames a second) and 0x28 is 40 ticks a frame. The track itself is complete, so the
  // division is the one reason left to refuse the file.
  writeBytes(smpte, std::string("MThd\0\0\0\6\0\0\0\1\xE7\x28MTrk\0\0\0\4\0\xFF\x2F\0", 26));
  const std::string refused = scratch("refused.bin");
  // The probe refuses a chunk that starts with this prefix, which makes a readable file fail at
  // the plug-in and not at the file read.
  writeBytes(refused, std::string(probe::kRefusedPrefix) + " these bytes");
  const std::string out = scratch("out.wav");
  const std::string plugin = probePath("entry");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{}, 2, "missing INPUT.mid"},
      {{"--block", "zero", midi, out}, 2, "--block"},
      {{"--plugin", plugin, "--param", "9=0.5", midi, out}, 2, "--param 9: the plug-in has 2"},
      {{"--plugin", plugin, "--program", "Tuba", midi, out}, 2, "no program \"Tuba\""},
      {{"--plugin", plugin, scratch("absent.mid"), out}, 3, "absent.mid: no such file"},
      {{"--plugin", plugin, notMidi, out}, 3, "not_midi.mid: not a MIDI file"},
      {{"--plugin", plugin, truncated, out}, 3, "truncated.mid: track 0 is truncated"},
      {{"--plugin", plugin, smpte, out}, 3, "smpte.mid: SMPTE"},
      {{"--plugin", scratch("absent.so"), midi, out},
       4,
       "absent.so: cannot load the plug-in: no such file"},
      {{"--plugin", notMidi, midi, out}, 4, "not_midi.mid: cannot load the plug-in"},
      {{"--plugin", probePath("no_entry"), midi, out}, 4, "exports neither VSTPluginMain nor main"},
      {{"--plugin", probePath("null_entry"), midi, out}, 4, "entry point returned no plug-in"},
      {{"--plugin", plugin, "--load-bank", refused, midi, out},
       5,
       "refused.bin: the plug-in refused the bank chunk"},
      {{"--plugin", plugin, "--load-program", scratch("absent.bin"), midi, out},
       5,
       "absent.bin: no such file"},
      {{"--plugin", plugin, midi, "/nonexistent-dir/out.wav"},
       6,
       "/nonexistent-dir/out.wav: cannot create"},
      {{"--plugin", plugin, "--save-bank", "/nonexistent-dir/bank.bin"},
       6,
       "bank.bin: cannot create"},
      {{"--plugin", plugin, "--export-sound-design", scratch("probe.txt")},
       5,
       "probe.txt: the plug-in's program is not a Corvane program record (its chunk has 13 bytes)"},
      {{"--compare", midi, midi}, 3, "one_note.mid: not a WAV file"},
  };
  // The checks are EXPECT and not ASSERT so that one wrong row does not hide the rows after it.
  // The joined arguments name the row in the failure text.
  for (const auto& c : cases) {
    const ToolResult r = runTool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << line << "\n" << r.output;
  }
}

// Only regular files are read or written: a fifo with no writer or reader
// would block the tool for ever, so each is refused at once with the exit
// code of its kind of file, and left where it is. (A timeout makes a tool
// that blocks fail here instead of hanging the test.)
TEST(ToolEndToEnd, InputsAndOutputsThatAreNoRegularFileAreRefusedAtOnce) {
  const std::string midi = oneNoteFile();
  const std::string plugin = probePath("entry");
  const std::string fifo = scratch("fifo");
  const std::string fifoFxb = scratch("fifo.fxb");
  const std::string folder = scratch("folder.mid");
  for (const std::string& path : {fifo, fifoFxb}) {
    // mkfifo fails when the path already exists, so a leftover from an earlier run has to go
    // first.
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
  ::mkdir(folder.c_str(), 0700);
  const std::string out = scratch("regular.wav");
  // The rows put the fifo in each place where a path is accepted, as input, plug-in, state or
  // output, because a check made for one kind of file proves nothing about the others. The
  // directory row covers a path that opens differently from a fifo but is no regular file either.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"--plugin", plugin, fifo, out}, 3, "fifo: not a regular file (a fifo)"},
      {{"--plugin", plugin, folder, out}, 3, "folder.mid: not a regular file (a directory)"},
      {{"--plugin", fifo, midi, out}, 4, "fifo: cannot load the plug-in: not a regular file"},
      {{"--plugin", plugin, "--load-bank", fifo, midi, out}, 5, "fifo: not a regular file"},
      {{"--plugin", plugin, "--load-program", fifo, midi, out}, 5, "fifo: not a regular file"},
      {{"--plugin", plugin, "--load-preset", fifoFxb, midi, out}, 5, "fifo.fxb: not a regular"},
      {{"--plugin", plugin, midi, fifo}, 6, "fifo: not a regular file (a fifo)"},
      {{"--plugin", plugin, "--save-bank", fifo}, 6, "fifo: not a regular file"},
      {{"--plugin", plugin, "--save-preset", fifoFxb}, 6, "fifo.fxb: not a regular file"},
      {{"--export-sound-design", fifo}, 6, "fifo: not a regular file"},
      {{"--compare", fifo, out}, 3, "fifo: not a regular file"},
      {{"--stats", fifo}, 3, "fifo: not a regular file"},
  };
  for (const auto& c : cases) {
    // The prefix goes in front of the quoted command. If the tool blocks, timeout ends it after 20
    // seconds and exits with 124, which matches none of the expected codes.
    const ToolResult r = runTool(c.args, "timeout 20 ");
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << line << "\n" << r.output;
  }
  // A tool that deleted its output after a failure, or renamed a finished file over it, would
  // still print the right message. Checking the file type afterwards catches that.
  for (const std::string& path : {fifo, fifoFxb}) {
    struct stat status {};
    EXPECT_TRUE(::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) << path;
    std::remove(path.c_str());
  }
  ::rmdir(folder.c_str());
  // The result is ignored, since the file need not exist after runs that were refused.
  std::remove(out.c_str());
}

// The render has to be sample accurate even though the blocks do not line up with the music: with
// blocks of 100, the note off at sample 22050 falls 50 samples into the block that starts at
// 22000.
TEST(ToolEndToEnd, RendersThroughAPluginThatExportsOnlyMain) {
  const std::string out = scratch("main_only.wav");
  // Parameter 0 is the probe's tail in seconds, so 0.01 at 44100 Hz gives the 441 samples of tail
  // counted below.
  const ToolResult r = runTool({"--plugin", probePath("main_only"), "--param", "0=0.01", "--block",
                                "100", oneNoteFile(), out});
  // This one is an ASSERT because the file read next is worth nothing after a failed run.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "");  // quiet when stderr is not a terminal
  const render::WavData wav = readWav(out);
  EXPECT_EQ(wav.format.channels, 2);
  EXPECT_EQ(wav.format.sampleRate, 44100u);
  // Note on at 0, off at 22050 followed by 441 samples of tail, then 0.1 s of silence.
  ASSERT_EQ(wav.frames, 22050u + 441 + 4410);
  // Samples are interleaved, so index 0 is the left and index 1 the right channel of the first
  // frame. The right one carries the key, 60 out of 127, which shows that the note reached the
  // plug-in at sample 0.
  EXPECT_EQ(wav.samples[0], 1.0f);
  EXPECT_FLOAT_EQ(wav.samples[1], 60.0f / 127.0f);
  // The factor 2 turns a frame into an index for its left sample. The tail covers frames 22050 to
  // 22490, so 440 is its last frame and 441 the first silent one; an end that is off by one fails
  // one of the two lines.
  EXPECT_EQ(wav.samples[2 * (22050 + 440)], probe::kTailLevel);
  EXPECT_EQ(wav.samples[2 * (22050 + 441)], 0.0f);
}

TEST(ToolEndToEnd, RateAndPcm16ReachTheFile) {
  const std::string out = scratch("pcm.wav");
  // Without "--tail 0" the file would also hold the closing silence, and the frame count would not
  // show where the music ends. At 22050 Hz the note off at 0.5 s lies on frame 11025, and counting
  // from 0 makes that 11026 frames.
  const ToolResult r = runTool({"--plugin", probePath("entry"), "--rate", "22050", "--pcm16",
                                "--tail", "0", oneNoteFile(), out});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const render::WavData wav = readWav(out);
  EXPECT_EQ(wav.format.sampleFormat, render::SampleFormat::pcm16);
  EXPECT_EQ(wav.format.sampleRate, 22050u);
  // The music only, with no tail: up to and including the note off's sample.
  EXPECT_EQ(wav.frames, 11026u);
  // Full scale is stored as 32767 but read back over 32768, so 1.0 does not return as exactly 1.0
  // from a 16-bit file.
  EXPECT_EQ(wav.samples[0], 32767.0f / 32768.0f);
}

TEST(ToolEndToEnd, InfoAndProgramsShowTheDescriptorAndTheAppliedState) {
  // No MIDI file or output is named: the information options work on the plug-in alone. The
  // program and parameter are applied before printing, so the output shows them and not the
  // defaults.
  const ToolResult r = runTool({"--plugin", probePath("entry"), "--program", "ALTO SAX", "--param",
                                "1=0.25", "--info", "--list-programs"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The flags are the sum 0x10 + 0x20 + 0x100 for the three names in brackets, and the unique ID
  // is the same four bytes shown as text and as hex (0x50 is 'P').
  for (const char* line :
       {"effect name: Probe\n", "vendor: Corvane tests\n", "product: Host probe\n",
        "vendor version: 7\n", "unique ID: 'Prb1' (0x50726231)\n", "category: 2 (synth)\n",
        "flags: 0x130 (can-replacing program-chunks is-synth)\n", "outputs: 3\n", "programs: 3\n",
        "can do receiveVstMidiEvent: yes\n",
        "current program: 1 alto sax\n",  // the first match ignoring case
        "parameter 0: name \"Tail\" label \"s\" value 0.000000 display \"0.00\"\n",
        "parameter 1: name \"Tone\" label \"\" value 0.250000 display \"0.25\"\n",
        "  0 Bright Lead\n  1 alto sax\n  2 Alto Sax\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  }
  // An exact match wins over an earlier one that differs in case: "Alto Sax" selects program 2,
  // although program 1 would match if case were ignored.
  const ToolResult exact =
      runTool({"--plugin", probePath("entry"), "--program", "Alto Sax", "--info"});
  EXPECT_NE(exact.output.find("current program: 2 Alto Sax\n"), std::string::npos) << exact.output;
}

TEST(ToolEndToEnd, BankChunksRoundTripThroughThePlugin) {
  const std::string in = scratch("bank_in.bin");
  const std::string saved = scratch("bank_out.bin");
  // The explicit length is needed because the first byte is zero. Zeros and 0xFF show that the
  // chunk is carried as raw bytes and not as text at any step between the two files.
  const std::string bytes("\x00\x01\xFFstate\x00with zeros", 18);
  writeBytes(in, bytes);
  const ToolResult r = runTool({"--plugin", probePath("entry"), "--load-bank", in, "--save-bank",
                                saved, oneNoteFile(), scratch("bank.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<uint8_t> back;
  ASSERT_TRUE(render::readFile(saved, 1 << 20, render::ExitCode::state, back).ok());
  EXPECT_EQ(std::string(back.begin(), back.end()), bytes);
}

TEST(ToolEndToEnd, CompareAndStatsReportOnFiles) {
  const std::string a = scratch("cmp_a.wav");
  const std::string b = scratch("cmp_b.wav");
  const std::string midi = oneNoteFile();
  ASSERT_EQ(runTool({"--plugin", probePath("entry"), midi, a}).exitCode, 0);
  // Random block sizes must not change the sound, so this render has to equal the one with default
  // blocks. The fixed seed makes a failure repeatable.
  ASSERT_EQ(
      runTool({"--plugin", probePath("entry"), "--random-blocks", "--seed", "3", midi, b}).exitCode,
      0);
  ToolResult r = runTool({"--compare", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The " at" after the 0 matters: without it a difference such as 0.25 would match as well.
  EXPECT_NE(r.output.find("largest difference: 0 at"), std::string::npos) << r.output;

  const std::string louder = scratch("cmp_c.wav");
  ASSERT_EQ(runTool({"--plugin", probePath("entry"), "--rate", "48000", midi, louder}).exitCode, 0);
  r = runTool({"--compare", a, louder});
  // Exit code 1 means that the comparison worked and the files differ, which keeps it apart from
  // the codes for failures. Here the sample rate alone is enough.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("44100 Hz against 48000 Hz"), std::string::npos) << r.output;

  r = runTool({"--stats", a});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("silent: no"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("peak: 1.000000"), std::string::npos) << r.output;
}

TEST(ToolEndToEnd, HelpAndVersion) {
  ToolResult r = runTool({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  // rfind with position 0 can match at the start only, so this tests a prefix: nothing may be
  // printed before the usage text.
  EXPECT_EQ(r.output.rfind("Usage: corvane-render", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("Exit codes:"), std::string::npos);
  r = runTool({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.rfind("corvane-render ", 0), 0u) << r.output;
}
