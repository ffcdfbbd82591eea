// Where the sound code's raw blocks come from: the C allocator, zeroed. Every
// block the engine and its dsp blocks own (the engine itself, the voices'
// arrays, the wavetables and the curve, the shaper table, the ensemble's and the
// level delay's buffers) is taken and given back here, so a test can make any
// one of them fail and count what is left behind.
#pragma once

#include <cstddef>

namespace corvane {

// A zeroed block of the given size, or null when storage cannot be obtained.
void* allocateBlock(std::size_t bytes);
// A zeroed block of `count` values of T (of plain types only), or null.
template <class T>
T* allocateArray(std::size_t count) {
  return static_cast<T*>(allocateBlock(sizeof(T) * count));
}
// Gives a block back; null is allowed.
void releaseBlock(void* block);

// Test seam: when set, consulted before every allocation made here; returning
// true makes that allocation fail as if memory had run out. Set it only while
// no engine is being built elsewhere.
using AllocationRefusal = bool (*)();
void setAllocationRefusal(AllocationRefusal refusal);

// Blocks taken here and not yet given back (for leak checks in tests).
long liveBlockCount();

}  // namespace corvane
