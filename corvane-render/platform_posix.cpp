#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "corvane-render/platform.h"

namespace render {

void* openLibrary(const std::string& path, std::string& error) {
  // Without a slash dlopen would search the library path instead of the file.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* message = dlerror();
    error = message != nullptr ? message : "unknown error";
  }
  return library;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

std::string executablePath() {
  char buffer[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char* defaultPluginFileName() { return "Corvane.so"; }

}  // namespace render
