// What a core's control callback reaches besides the core: the instrument
// that owns it, typed, so nothing casts a pointer back.
#pragma once

namespace corvane {

class Instrument;

struct CoreContext {
  Instrument& plugin;
};

}  // namespace corvane
