// Runs the built corvane-render as a user would and captures what it prints.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvane-render/file_io.h"
#include "corvane-render/wav_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/smf_builder.h"

namespace render_test {

// An LV2 instrument Debian ships (ardour-lv2-plugins): the stand-in for any
// third-party LV2 plug-in.
inline const char* const kReasonableSynth = "/usr/lib/lv2/reasonablesynth.lv2";
inline const char* const kReasonableSynthUri = "https://community.ardour.org/node/7596";

#ifdef CORVANE_LV2_BUNDLE
// Corvane's own LV2 plug-in, as corvane-render names it by URI.
inline const char* const kCorvaneLv2Uri = "urn:corvane:instrument";
#endif

struct ToolResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string toolCommand(const std::vector<std::string>& args) {
  std::string command = shellQuote(CORVANE_RENDER_TOOL);
  for (const std::string& a : args) command += " " + shellQuote(a);
  return command;
}

inline ToolResult runShell(const std::string& command) {
  ToolResult r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// `environment` is put before the command, e.g. "VAR=value ".
inline ToolResult runTool(const std::vector<std::string>& args,
                          const std::string& environment = "") {
  return runShell(environment + toolCommand(args) + " 2>&1");
}

// The tool with its output on a terminal (util-linux's script gives it one),
// as a user at a shell sees it.
inline ToolResult runToolOnTerminal(const std::vector<std::string>& args) {
  return runShell("script -qec " + shellQuote(toolCommand(args)) + " /dev/null 2>&1");
}

inline std::string probePath(const std::string& variant) {
  return std::string(PROBE_DIR) + "/probe_" + variant + PROBE_SUFFIX;
}

inline std::string example(const std::string& name) {
  return std::string(CORVANE_SOURCE_DIR) + "/examples/" + name;
}

// In the test's own folder, which goes when the test ends.
inline std::string scratch(const std::string& name) { return corvane::testing::scratchPath(name); }

#ifdef CORVANE_LV2_BUNDLE
// The environment of a tool run whose LV2 path finds the build's bundle and
// the specifications: a scratch folder holding a link to the bundle (the
// build tree's other folders would each be tried as a bundle).
inline std::string buildLv2PathEnvironment() {
  const std::string folder = scratch("lv2_path");
  ::mkdir(folder.c_str(), 0755);
  ::symlink(CORVANE_LV2_BUNDLE, (folder + "/Corvane.lv2").c_str());
  return "LV2_PATH=" + folder + ":/usr/lib/lv2 ";
}
#endif

inline render::WavData readWav(const std::string& path) {
  std::vector<uint8_t> bytes;
  render::WavData wav;
  std::string error;
  if (!render::readFile(path, size_t{1} << 30, render::ExitCode::input, bytes).ok() ||
      !render::parseWav(bytes.data(), bytes.size(), wav, error)) {
    ADD_FAILURE() << "cannot read " << path << " " << error;
  }
  return wav;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  EXPECT_TRUE(render::writeFile(path, bytes.data(), bytes.size()).ok()) << path;
}

inline std::string readBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(render::readFile(path, size_t{1} << 30, render::ExitCode::input, bytes).ok()) << path;
  return std::string(bytes.begin(), bytes.end());
}

// One note: on at beat 0 (velocity 127), off at beat 1 (0.5 s at 120 bpm).
inline std::string oneNoteFile() {
  const Bytes file =
      concat({header(0, 1, 480),
              track(concat({event(0, {0x90, 60, 127}), event(480, {0x80, 60, 0}), endOfTrack()}))});
  std::string path = scratch("one_note.mid");
  writeBytes(path, std::string(file.begin(), file.end()));
  return path;
}

}  // namespace render_test
