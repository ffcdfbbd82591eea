// What a core's control callback reaches besides the core: the plug-in object
// that owns it, typed, so the shell never casts a pointer back.
#pragma once

namespace corvane {

class quvVst;

struct CoreContext {
  quvVst& plugin;
};

}  // namespace corvane
