// POSIX side of the platform calls: the handshake's yield, the editor's short
// sleep and the file name of the loaded library.
#include <dlfcn.h>
#include <sched.h>

#include <ctime>

#include "core/platform.h"

namespace corvane {

namespace {
// Any symbol inside this library: dladdr names the object that contains it,
// which is the plug-in when built as one and the program in a test.
void anchorInThisModule() {}
}  // namespace

void yieldProcessor() { sched_yield(); }

void letOthersRun() {
  timespec wanted{0, 10000};
  timespec left{};
  nanosleep(&wanted, &left);
}

std::string moduleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchorInThisModule), &info) == 0 || !info.dli_fname)
    return {};
  return info.dli_fname;
}

}  // namespace corvane
