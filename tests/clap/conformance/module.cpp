/*
 * Opens a plug-in library and looks up its exported entry record, through LoadLibraryA on Windows
 * and dlopen elsewhere. The constructor does both steps and leaves the reason in error_ when one
 * fails, so entry() is null exactly then. The entry record lies inside the library, so it may be
 * used only while the module object lives.
 */
#include "tests/clap/conformance/module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace conformance {

namespace {

#if defined(_WIN32)
// Wine takes a Unix path as one on the current drive; a drive letter makes it
// independent of that.
std::string windowsPath(const std::string& path) {
  std::string result = path;
  // "/tmp/a.clap" becomes "Z:\tmp\a.clap"; a relative path only has its slashes turned.
  if (!result.empty() && result[0] == '/') result = "Z:" + result;
  for (char& c : result)
    if (c == '/') c = '\\';
  return result;
}
#endif

}  // namespace

ClapModule::ClapModule(std::string path) : path_(std::move(path)) {
#if defined(_WIN32)
  handle_ = LoadLibraryA(windowsPath(path_).c_str());
  if (!handle_) {
    error_ = "cannot load " + path_ + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  void* symbol =
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), clap::kEntrySymbol));
#else
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot load " + path_ + ": " + (why ? why : "unknown reason");
    return;
  }
  void* symbol = dlsym(handle_, clap::kEntrySymbol);
#endif
  // The library stays open on this path; the destructor closes it.
  if (!symbol) {
    error_ = path_ + " exports no clap_entry";
    return;
  }
  entry_ = static_cast<const clap::PluginEntry*>(symbol);
}

ClapModule::~ClapModule() {
#if defined(_WIN32)
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
#else
  if (handle_) dlclose(handle_);
#endif
}

}  // namespace conformance
