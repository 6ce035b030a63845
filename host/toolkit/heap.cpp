// The host heap: zero-filled blocks with accounting of every live block, and failure injection
// for tests. Misuse (a block never given out or given back twice) stops the process at once.
//
// Every live block is registered with its size, so that any pointer can be told from a live block
// without reading the memory around it. The registry is split into shards by the block's address,
// each an open-addressing table under its own lock: a call locks one shard for a few probes and
// allocates nothing besides the block itself (the tables only grow, rarely, and keep their room).
// The counts of blocks live in the shards too; the live bytes, on which the peak depends, and the
// failed allocations (most have no block, so no shard) are counted process-wide.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "host/toolkit/toolkit_testing.h"

namespace {

constexpr std::size_t kShardBits = 6;
constexpr std::size_t kShards = std::size_t{1} << kShardBits;
constexpr std::size_t kFirstCapacity = 64;  // slots of a shard's table at its first block; a power of 2

// Spreads the address over all bits: blocks are 16-byte aligned, and neighbours must not crowd one
// shard or one run of slots.
std::uint64_t Mix(const void* block) {
  std::uint64_t x = reinterpret_cast<std::uintptr_t>(block);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// One slot of a shard's table: empty, a live block with its size, or a block given back (a
// tombstone, which keeps the probe chains of the blocks after it intact).
struct Slot {
  const void* block = nullptr;
  std::size_t size = 0;
};

// The tombstone's address: never one of a block (a block is at least 16-byte aligned).
const void* const kTombstone = reinterpret_cast<const void*>(std::uintptr_t{1});

// Aligned to a cache line of its own, so that threads working on different shards do not share one.
class alignas(64) Shard {
 public:
  // Registers a new live block; false when the table cannot grow for it. A new block is never in the
  // table, so it takes the first slot of its probe chain that holds none: a tombstone or an empty one.
  bool Insert(const void* block, std::size_t size, std::uint64_t hash) noexcept {
    if ((used_ + 1) * 2 > capacity_ && !Grow()) return false;
    std::size_t at = hash & (capacity_ - 1);
    while (slots_[at].block != nullptr && slots_[at].block != kTombstone) at = (at + 1) & (capacity_ - 1);
    if (slots_[at].block == nullptr) ++used_;
    slots_[at] = {block, size};
    ++stats_.liveBlocks;
    ++stats_.allocations;
    return true;
  }

  // The slot of a live block, or null.
  Slot* Find(const void* block, std::uint64_t hash) noexcept {
    if (capacity_ == 0) return nullptr;
    for (std::size_t at = hash & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
      if (slots_[at].block == block) return &slots_[at];
      if (slots_[at].block == nullptr) return nullptr;
    }
  }

  void Remove(Slot& slot) noexcept {
    slot = {kTombstone, 0};
    --stats_.liveBlocks;
    ++stats_.frees;
  }

  std::mutex& Mutex() noexcept { return mutex_; }
  const ZkHeapStats& Stats() const noexcept { return stats_; }

 private:
  // Doubles the table (or, when tombstones fill it, rebuilds it at its size) without its tombstones.
  bool Grow() noexcept {
    const std::size_t live = static_cast<std::size_t>(stats_.liveBlocks);
    const std::size_t capacity =
        capacity_ == 0 ? kFirstCapacity : ((live + 1) * 4 > capacity_ ? capacity_ * 2 : capacity_);
    std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[capacity]);
    if (!slots) return false;
    for (std::size_t i = 0; i < capacity_; ++i) {
      const Slot& slot = slots_[i];
      if (slot.block == nullptr || slot.block == kTombstone) continue;
      std::size_t at = Mix(slot.block) & (capacity - 1);
      while (slots[at].block != nullptr) at = (at + 1) & (capacity - 1);
      slots[at] = slot;
    }
    slots_ = std::move(slots);
    capacity_ = capacity;
    used_ = live;
    return true;
  }

  std::mutex mutex_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;  // live blocks and tombstones
  ZkHeapStats stats_{};   // liveBytes, peakBytes and failedAllocations are kept by the heap, not here
};

struct HeapState {
  Shard shards[kShards];
  std::atomic<std::size_t> liveBytes{0};
  std::atomic<std::size_t> peakBytes{0};
  std::atomic<int64_t> failedAllocations{0};
  std::atomic<int64_t> failCountdown{0};  // 0: no injection; n: the n-th allocation attempt from now fails
};

// Never destroyed: blocks may be given back by static destructors of other libraries at exit.
HeapState& State() {
  static HeapState* state = new HeapState;
  return *state;
}

Shard& ShardOf(HeapState& state, std::uint64_t hash) { return state.shards[hash >> (64 - kShardBits)]; }

// Consumes one step of the injection countdown; true when this attempt must fail.
bool InjectedFailure(HeapState& state) {
  int64_t countdown = state.failCountdown.load(std::memory_order_relaxed);
  while (countdown > 0 && !state.failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
  }
  return countdown == 1;
}

void CountFailure(HeapState& state) { state.failedAllocations.fetch_add(1, std::memory_order_relaxed); }

void AddLiveBytes(HeapState& state, std::size_t bytes) {
  const std::size_t live = state.liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::size_t peak = state.peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !state.peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

}  // namespace

extern "C" void* zkmsc_HeapCalloc(size_t count, size_t size) {
  HeapState& state = State();
  const bool injected = InjectedFailure(state);
  size_t bytes = 0;
  if (injected || __builtin_mul_overflow(count, size, &bytes)) {
    CountFailure(state);
    return nullptr;
  }
  // A zero-sized request still gets a block of its own, so every result is distinct.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) {
    CountFailure(state);
    return nullptr;
  }
  const std::uint64_t hash = Mix(block);
  Shard& shard = ShardOf(state, hash);
  {
    const std::lock_guard lock(shard.Mutex());
    if (!shard.Insert(block, bytes, hash)) {
      std::free(block);
      CountFailure(state);
      return nullptr;
    }
  }
  AddLiveBytes(state, bytes);
  return block;
}

extern "C" void zkmsc_HeapFree(void* block) {
  if (block == nullptr) return;
  HeapState& state = State();
  const std::uint64_t hash = Mix(block);
  Shard& shard = ShardOf(state, hash);
  std::size_t bytes = 0;
  {
    const std::lock_guard lock(shard.Mutex());
    Slot* const slot = shard.Find(block, hash);
    if (slot == nullptr) {
      std::fprintf(stderr, "host heap: zkmsc_HeapFree(%p): not a live block (never allocated or already freed)\n",
                   block);
      std::abort();
    }
    bytes = slot->size;
    shard.Remove(*slot);
  }
  state.liveBytes.fetch_sub(bytes, std::memory_order_relaxed);
  std::free(block);
}

extern "C" ZkHeapStats zkmsc_test_HeapStats(void) {
  HeapState& state = State();
  ZkHeapStats total{};
  for (Shard& shard : state.shards) {
    const std::lock_guard lock(shard.Mutex());
    const ZkHeapStats& stats = shard.Stats();
    total.liveBlocks += stats.liveBlocks;
    total.allocations += stats.allocations;
    total.frees += stats.frees;
  }
  total.failedAllocations = state.failedAllocations.load();
  total.liveBytes = state.liveBytes.load();
  total.peakBytes = state.peakBytes.load();
  return total;
}

extern "C" void zkmsc_test_FailAllocation(int64_t n) { State().failCountdown.store(n > 0 ? n : 0); }

extern "C" size_t zkmsc_test_BlockSize(const void* ptr) {
  if (ptr == nullptr) return 0;
  HeapState& state = State();
  const std::uint64_t hash = Mix(ptr);
  Shard& shard = ShardOf(state, hash);
  const std::lock_guard lock(shard.Mutex());
  const Slot* const slot = shard.Find(ptr, hash);
  return slot == nullptr ? 0 : slot->size;
}
