#include "dsp/storage.h"

#include <atomic>
#include <cstdlib>

namespace corvane {

namespace {
AllocationRefusal gRefusal = nullptr;
// Several plug-in instances may be built and torn down on different host threads.
std::atomic<long> gLiveBlocks{0};

bool allocationRefused() { return gRefusal != nullptr && gRefusal(); }
}  // namespace

void setAllocationRefusal(AllocationRefusal refusal) { gRefusal = refusal; }

void* allocateBlock(std::size_t bytes) {
  if (allocationRefused()) return nullptr;
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block != nullptr) gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

long liveBlockCount() { return gLiveBlocks.load(std::memory_order_relaxed); }

}  // namespace corvane
