// What a VST 2.4 plug-in says about itself (the descriptor, its parameters
// and its program names), and program lookup and listing for every format.
#pragma once

#include <string>
#include <vector>

#include "corvane-render/plugin_host.h"
#include "corvane-render/status.h"

namespace render {

// The text --info prints: descriptor numbers, flags, IDs, names, category,
// then every parameter with name, label, value and display text.
std::string describePlugin(const Plugin& plugin);

// The names of all programs, by number.
std::vector<std::string> programNames(const Plugin& plugin);

// The text --list-programs prints: one "NUMBER NAME" line per program.
std::string describePrograms(const std::vector<std::string>& names);

// The program number meant by `request`: a number in range, else the first
// exact name match, else the first match ignoring case; -1 when none.
int findProgram(const std::vector<std::string>& names, const std::string& request);

// The unique ID as its four characters where they are printable, e.g. 'quvC'.
std::string uniqueIdText(int32_t id);

}  // namespace render
