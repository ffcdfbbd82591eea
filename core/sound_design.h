// The sound-design file: a text file beside the plug-in library whose lines
// fill every field of the current program.
#pragma once

#include <string>

namespace corvane {

// Full name of the sound-design file for a library at modulePath: the folder
// up to its last '\' or '/' (whichever is later) followed by "debug.txt".
// Empty when the path has no separator at all (or is null).
std::string soundDesignPath(const char* modulePath);

}  // namespace corvane
