// Whole-file reading and writing with the errors the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane-render/status.h"

namespace render {

// Reads a whole regular file of at most maxBytes (anything else is refused at
// once: see openRegularFile); failures carry `code` and name the file.
Status readFile(const std::string& path, size_t maxBytes, ExitCode code,
                std::vector<uint8_t>& bytes);

// Writes (replaces) a regular file, or creates one; failures are output errors.
Status writeFile(const std::string& path, const void* data, size_t size);

// True when the path names a regular file; nothing is opened, so a fifo
// there never blocks the look.
bool fileExists(const std::string& path);

}  // namespace render
