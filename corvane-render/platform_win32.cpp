#include <io.h>
#include <windows.h>

#include <cstdio>

#include "corvane-render/platform.h"

namespace render {

void* openLibrary(const std::string& path, std::string& error) {
  // A full path lets the plug-in's own folder be searched for the DLLs it needs.
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const char* name = length > 0 && length < sizeof full ? full : path.c_str();
  HMODULE library = LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    const DWORD code = GetLastError();
    char message[512] = {0};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   message, sizeof message - 1, nullptr);
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
    error = text.empty() ? "Windows error " + std::to_string(code) : text;
  }
  return reinterpret_cast<void*>(library);
}

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string executablePath() {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

const char* defaultPluginFileName() { return "Corvane.dll"; }

}  // namespace render
