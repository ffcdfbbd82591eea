// Which way of reading table pairs the processor does faster, measured once:
// hardware gathers are quicker than plain loads on some processors and much
// slower on others (and microcode updates have moved them), so no list of
// processor families decides it.
#pragma once

#include "engine/sound_kernels.h"
#include "engine/voice_kernels.h"

namespace corvane {

// Times the two eight-lane passes on a held chord, in turns, and returns
// the reads of the faster. Both give the same samples, so a choice that a
// busy machine tips the wrong way costs only time. Takes about a millisecond;
// only for the kernel choice at load, never on the audio thread.
TableReads fasterTableReads(VoicePass gathers, VoicePass loads);

}  // namespace corvane
