// Windows side of the platform calls: the handshake's yield, the editor's short
// sleep and the file name of the loaded library.
#include <windows.h>

#include "core/platform.h"

namespace {
// Recorded by the loader's call below; null in a program that links the shell
// statically (the tests), where the address lookup stands in.
HMODULE gModule = nullptr;

HMODULE thisModule() {
  if (gModule) return gModule;
  HMODULE found = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&thisModule), &found))
    return found;
  return nullptr;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = instance;
  return TRUE;
}

namespace corvane {

std::string moduleFileName() {
  HMODULE module = thisModule();
  if (!module) return {};
  // Long paths exceed MAX_PATH; a full buffer means the name was cut, so grow
  // until it fits (the system's own limit is 32767 characters).
  constexpr DWORD kLongestPath = 32768;
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(name.size());
    const DWORD length = GetModuleFileNameA(module, name.data(), size);
    if (length == 0) return {};
    if (length < size) {
      name.resize(length);
      return name;
    }
    if (size >= kLongestPath) return {};
    name.resize(size * 2);
  }
}

}  // namespace corvane
