// The host heap: zero-filled blocks with accounting of every live block, and failure injection
// for tests. Misuse (a block never given out or given back twice) stops the process at once.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "host/toolkit/toolkit_testing.h"

namespace {

struct HeapState {
  std::mutex mutex;
  std::unordered_map<const void*, size_t> liveSizes;
  ZkHeapStats stats{};
  int64_t failCountdown = 0;  // 0: no injection; n: the n-th allocation attempt from now fails
};

// Never destroyed: blocks may be given back by static destructors of other libraries at exit.
HeapState& State() {
  static HeapState* state = new HeapState;
  return *state;
}

// Consumes one step of the injection countdown; true when this attempt must fail.
bool InjectedFailure(HeapState& state) {
  if (state.failCountdown <= 0) return false;
  return --state.failCountdown == 0;
}

}  // namespace

extern "C" void* zkmsc_HeapCalloc(size_t count, size_t size) {
  HeapState& state = State();
  std::lock_guard lock(state.mutex);
  const bool injected = InjectedFailure(state);
  size_t bytes = 0;
  if (injected || __builtin_mul_overflow(count, size, &bytes)) {
    ++state.stats.failedAllocations;
    return nullptr;
  }
  // A zero-sized request still gets a block of its own, so every result is distinct.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) {
    ++state.stats.failedAllocations;
    return nullptr;
  }
  try {
    state.liveSizes.emplace(block, bytes);
  } catch (const std::bad_alloc&) {
    std::free(block);
    ++state.stats.failedAllocations;
    return nullptr;
  }
  ++state.stats.allocations;
  ++state.stats.liveBlocks;
  state.stats.liveBytes += bytes;
  if (state.stats.liveBytes > state.stats.peakBytes) state.stats.peakBytes = state.stats.liveBytes;
  return block;
}

extern "C" void zkmsc_HeapFree(void* block) {
  if (block == nullptr) return;
  HeapState& state = State();
  std::lock_guard lock(state.mutex);
  auto found = state.liveSizes.find(block);
  if (found == state.liveSizes.end()) {
    std::fprintf(stderr, "host heap: zkmsc_HeapFree(%p): not a live block (never allocated or already freed)\n", block);
    std::abort();
  }
  state.stats.liveBytes -= found->second;
  --state.stats.liveBlocks;
  ++state.stats.frees;
  state.liveSizes.erase(found);
  std::free(block);
}

extern "C" ZkHeapStats zkmsc_test_HeapStats(void) {
  HeapState& state = State();
  std::lock_guard lock(state.mutex);
  return state.stats;
}

extern "C" void zkmsc_test_FailAllocation(int64_t n) {
  HeapState& state = State();
  std::lock_guard lock(state.mutex);
  state.failCountdown = n > 0 ? n : 0;
}

extern "C" size_t zkmsc_test_BlockSize(const void* ptr) {
  HeapState& state = State();
  std::lock_guard lock(state.mutex);
  auto found = state.liveSizes.find(ptr);
  return found == state.liveSizes.end() ? 0 : found->second;
}
