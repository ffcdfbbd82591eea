// The few operating-system calls of the tool: loading a library, finding its
// entry point, the tool's own path, whether stderr is a terminal, and opening
// only regular files.
#pragma once

#include <cstdio>
#include <string>

namespace render {

// Loads a shared library; on failure returns null and sets `error`.
void* openLibrary(const std::string& path, std::string& error);

// The address of an exported symbol, or null.
void* findSymbol(void* library, const char* name);

// Unloads a library opened by openLibrary.
void closeLibrary(void* library);

// Full path of the running executable, or empty when it cannot be found.
std::string executablePath();

// True when stderr is an interactive terminal (the progress line goes there).
bool stderrIsTerminal();

// File name of the plug-in built beside the tool: Corvane.so or Corvane.dll.
const char* defaultPluginFileName();

enum class FileAccess { read, write };

// Opens `path` to read it, or to write it afresh ("rb" or "wb"), only when it
// is a regular file (links followed) or, to write, not there yet. A fifo, a
// device, a socket or a directory is refused at once and never waited on: a
// fifo with no writer or reader would otherwise block the tool for ever, and
// a device would be read or written as if it were the file. A file is
// truncated only once it is known to be regular. On failure: null, and
// `problem` says why ("no such file", "not a regular file (a fifo)", ...).
std::FILE* openRegularFile(const std::string& path, FileAccess access, std::string& problem);

// Why `path` is no regular file ("no such file", "not a regular file (a
// fifo)"), or empty when it is one (links followed); opens nothing.
std::string regularFileProblem(const std::string& path);

}  // namespace render
