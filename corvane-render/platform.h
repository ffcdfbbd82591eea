// The few operating-system calls of the tool: loading a library, finding its
// entry point, the tool's own path, and whether stderr is a terminal.
#pragma once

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

}  // namespace render
