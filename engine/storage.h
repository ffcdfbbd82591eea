// Where the engine's raw blocks come from: the C allocator, zeroed. Every block
// the engine owns (the engine itself, the voices' arrays, the wavetables and the
// curve) is taken and given back here, so a test can make any one of them fail.
#pragma once

#include <cstddef>

namespace corvane {

// A zeroed block of the given size, or null when storage cannot be obtained.
void* allocateBlock(std::size_t bytes);
// Gives a block back; null is allowed.
void releaseBlock(void* block);

// Test seam: when set, consulted before every engine allocation (including the
// shaper table built by dsp); returning true makes that allocation fail as if
// memory had run out. Set it only while no engine is being built elsewhere.
using AllocationRefusal = bool (*)();
void setAllocationRefusal(AllocationRefusal refusal);
// True when the seam refuses the allocation about to be made.
bool allocationRefused();

// Blocks taken here and not yet given back (for leak checks in tests).
long liveBlockCount();

}  // namespace corvane
