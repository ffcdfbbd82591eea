// POSIX side of the platform call: the file name of the loaded library.
#include <dlfcn.h>

#include "core/platform.h"

namespace corvane {

namespace {
// Any symbol inside this library: dladdr names the object that contains it,
// which is the plug-in when built as one and the program in a test.
void anchorInThisModule() {}
}  // namespace

std::string moduleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchorInThisModule), &info) == 0 || !info.dli_fname)
    return {};
  return info.dli_fname;
}

}  // namespace corvane
