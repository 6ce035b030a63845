// The host heap: zero-filled blocks with accounting of every live block, and failure injection
// (and null for zero bytes, as another host's heap may give) for tests. Misuse (a block never given out or given back
// twice) stops the process at once.
//
// Blocks of up to 32 KiB come from one region of address space reserved at the first call and
// cut into 64 KiB spans, each holding blocks of one size class. A page map beside the region (two
// bytes for every 16 bytes of it) holds the requested size of each live block at the entry of its
// first 16 bytes, and zero everywhere else; so any pointer is told from a live block by arithmetic
// and one load, without reading the memory around it: a pointer outside the region, inside a block,
// into a span not cut yet or at a block given back finds no size there.
//
// Each thread keeps blocks given back for its next allocations, per class, in two chains of a
// class's batch size; a third full chain goes to the class's shared list under its lock, and an
// empty thread takes a batch from there or cuts one from the class's span. An allocation and its
// release thus touch only the thread's own memory and the block's entry in the page map.
//
// The counts are kept per thread too: the owner adds to its own, the heap's statistics sum them.
// Live bytes are published process-wide only when a thread's own balance would rise above what it
// published, and when its given-back bytes pass 64 KiB, so that the peak, which is taken when
// bytes are published, is never below the true peak: exact on one thread, above it by at most
// 64 KiB a thread otherwise.
//
// Larger blocks, and every block while the region cannot be had (or under AddressSanitizer or
// valgrind, which then check the host heap's blocks as their own), come from the C library and are
// registered in a table of their own, split into shards by address, each under its own lock.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "host/toolkit/toolkit_testing.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PLEIADES_HEAP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLEIADES_HEAP_UNDER_ASAN 1
#endif
#endif

namespace {

// ---- Size classes --------------------------------------------------------------------------

constexpr std::size_t kGranule = 16;        // alignment of every block, and the page map's unit
constexpr std::size_t kSmallLimit = 32768;  // largest block of the region
constexpr std::size_t kSpanBits = 16;
constexpr std::size_t kSpanBytes = std::size_t{1} << kSpanBits;

// Class 0 is no class. 16 to 256 bytes in steps of 16, then four classes for each doubling.
constexpr std::size_t kClasses = 1 + 16 + 4 * 7;

struct ClassTable {
  std::uint32_t blockSize[kClasses] = {};
  std::uint32_t batch[kClasses] = {};  // blocks moved at once between a thread and the shared list
  std::uint8_t classOfGranules[kSmallLimit / kGranule + 1] = {};  // rounded-up granules -> class
};

constexpr ClassTable MakeClassTable() {
  ClassTable table;
  std::size_t c = 1;
  for (std::uint32_t size = 16; size <= 256; size += 16) table.blockSize[c++] = size;
  for (std::uint32_t base = 256; base < kSmallLimit; base *= 2) {
    for (std::uint32_t quarter = 1; quarter <= 4; ++quarter) table.blockSize[c++] = base + base / 4 * quarter;
  }
  std::size_t at = 1;
  for (std::size_t granules = 0; granules <= kSmallLimit / kGranule; ++granules) {
    while (table.blockSize[at] < granules * kGranule) ++at;
    table.classOfGranules[granules] = static_cast<std::uint8_t>(at);
  }
  for (std::size_t k = 1; k < kClasses; ++k) {
    const std::uint32_t batch = 16384 / table.blockSize[k];
    table.batch[k] = batch < 4 ? 4 : (batch > 64 ? 64 : batch);
  }
  return table;
}

constexpr ClassTable kClassTable = MakeClassTable();
static_assert(kClassTable.blockSize[kClasses - 1] == kSmallLimit);

std::size_t ClassOf(std::size_t bytes) { return kClassTable.classOfGranules[(bytes + kGranule - 1) / kGranule]; }

// A free block's first word links it to the next one of its chain.
void*& NextOf(void* block) { return *static_cast<void**>(block); }

struct Chain {
  void* head = nullptr;
  void* tail = nullptr;
  std::uint32_t count = 0;

  void Push(void* block) noexcept {
    NextOf(block) = head;
    if (head == nullptr) tail = block;
    head = block;
    ++count;
  }
  void* Pop() noexcept {
    void* block = head;
    head = NextOf(block);
    --count;  // the tail is only read while the chain holds blocks
    return block;
  }
};

// ---- The region and its page map ------------------------------------------------------------

// The region: its blocks, then the page map. Reserved once, never given back; pages are backed by
// the system as they are first touched.
struct Region {
  char* base = nullptr;
  std::size_t bytes = 0;
  std::uint16_t* sizes = nullptr;  // one entry per granule: requested size + 1 at a live block's start
  std::size_t spans = 0;
};

Region ReserveRegion() {
#ifdef PLEIADES_HEAP_UNDER_ASAN
  return {};
#else
  if (RUNNING_ON_VALGRIND) return {};  // memcheck then checks the blocks as its own
  for (std::size_t bytes = std::size_t{16} << 30; bytes >= (std::size_t{256} << 20); bytes /= 2) {
    const std::size_t mapBytes = bytes / kGranule * sizeof(std::uint16_t);
    void* at =
        mmap(nullptr, bytes + mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) continue;
    Region region;
    region.base = static_cast<char*>(at);
    region.bytes = bytes;
    region.sizes = reinterpret_cast<std::uint16_t*>(region.base + bytes);
    region.spans = bytes >> kSpanBits;
    return region;
  }
  return {};
#endif
}

// The blocks given back to no thread, and the part of the class's current span not cut yet.
struct alignas(64) ClassList {
  std::mutex mutex;
  Chain free;
  char* uncut = nullptr;
  char* uncutEnd = nullptr;
};

// ---- Registry of blocks from the C library ----------------------------------------------------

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

// An open-addressing table under its own lock, aligned to a cache line of its own.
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
    ++live_;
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
    --live_;
  }

  std::mutex& Mutex() noexcept { return mutex_; }

 private:
  // Doubles the table (or, when tombstones fill it, rebuilds it at its size) without its tombstones.
  bool Grow() noexcept {
    const std::size_t capacity =
        capacity_ == 0 ? kFirstCapacity : ((live_ + 1) * 4 > capacity_ ? capacity_ * 2 : capacity_);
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
    used_ = live_;
    return true;
  }

  std::mutex mutex_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;  // live blocks and tombstones
  std::size_t live_ = 0;
};

// ---- Threads ---------------------------------------------------------------------------------

// What one thread keeps: its blocks for the next allocations, and its counts, which only it writes
// and the statistics read. On cache lines of its own.
struct alignas(64) ThreadCache {
  struct PerClass {
    Chain current;  // taken from first
    Chain full;     // a whole batch, kept before the next one goes to the shared list
  };
  PerClass classes[kClasses];
  std::atomic<int64_t> allocations{0};
  std::atomic<int64_t> frees{0};
  std::atomic<int64_t> pendingBytes{0};  // live bytes of this thread's calls not yet published; <= 0
  ThreadCache* previous = nullptr;       // in the heap's list of threads
  ThreadCache* next = nullptr;
};

// Adds to a count that only the calling thread writes.
void Bump(std::atomic<int64_t>& count, int64_t by) {
  count.store(count.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

constexpr int64_t kPendingFreedBytes = 65536;  // given-back bytes a thread keeps before publishing them

struct HeapState {
  Region region = ReserveRegion();
  std::mutex spansMutex;
  std::size_t nextSpan = 0;                                // under spansMutex
  std::unique_ptr<std::atomic<std::uint8_t>[]> spanClass;  // span -> its class, 0 while not cut
  ClassList lists[kClasses];
  Shard shards[kShards];

  std::mutex threadsMutex;
  ThreadCache* threads = nullptr;  // under threadsMutex
  // Counts of calls made without a thread cache, and of the threads that have ended.
  std::atomic<int64_t> otherAllocations{0};
  std::atomic<int64_t> otherFrees{0};
  std::atomic<int64_t> publishedBytes{0};
  std::atomic<int64_t> peakBytes{0};
  std::atomic<int64_t> failedAllocations{0};
  std::atomic<int64_t> failCountdown{0};      // 0: no injection; n: the n-th allocation attempt from now fails
  std::atomic<bool> nullForZeroBytes{false};  // a zero-byte request gives null, as a host heap may

  HeapState() {
    if (region.base != nullptr) {
      spanClass.reset(new (std::nothrow) std::atomic<std::uint8_t>[region.spans]());
      if (!spanClass) region = {};
    }
  }
};

// Never destroyed: blocks may be given back by static destructors of other libraries at exit.
// Made by the first call, which may come from another library's static constructor, before this
// library's own run; the pointer is read on every call without the guard of a local static.
std::atomic<HeapState*> gState{nullptr};

[[gnu::noinline]] HeapState& MakeState() {
  static HeapState* state = new HeapState;
  gState.store(state, std::memory_order_release);
  return *state;
}

inline HeapState& State() {
  HeapState* state = gState.load(std::memory_order_acquire);
  return state != nullptr ? *state : MakeState();
}

void Publish(HeapState& state, int64_t bytes) {
  const int64_t live = state.publishedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = state.peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !state.peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void CountAllocation(HeapState& state, ThreadCache* cache, std::size_t bytes) {
  if (cache == nullptr) {
    state.otherAllocations.fetch_add(1, std::memory_order_relaxed);
    Publish(state, static_cast<int64_t>(bytes));
    return;
  }
  Bump(cache->allocations, 1);
  const int64_t pending = cache->pendingBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(bytes);
  if (pending > 0) {
    Publish(state, pending);
    cache->pendingBytes.store(0, std::memory_order_relaxed);
  } else {
    cache->pendingBytes.store(pending, std::memory_order_relaxed);
  }
}

void CountFree(HeapState& state, ThreadCache* cache, std::size_t bytes) {
  if (cache == nullptr) {
    state.otherFrees.fetch_add(1, std::memory_order_relaxed);
    state.publishedBytes.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
    return;
  }
  Bump(cache->frees, 1);
  const int64_t pending = cache->pendingBytes.load(std::memory_order_relaxed) - static_cast<int64_t>(bytes);
  if (pending < -kPendingFreedBytes) {
    state.publishedBytes.fetch_add(pending, std::memory_order_relaxed);
    cache->pendingBytes.store(0, std::memory_order_relaxed);
  } else {
    cache->pendingBytes.store(pending, std::memory_order_relaxed);
  }
}

// Hands a chain to its class's shared list.
void GiveChain(HeapState& state, std::size_t c, Chain& chain) {
  if (chain.count == 0) return;
  ClassList& list = state.lists[c];
  const std::lock_guard lock(list.mutex);
  NextOf(chain.tail) = list.free.head;
  if (list.free.head == nullptr) list.free.tail = chain.tail;
  list.free.head = chain.head;
  list.free.count += chain.count;
  chain = {};
}

// Gives a thread's blocks to the shared lists and its counts to the heap, and takes it off the list.
void RetireThread(HeapState& state, ThreadCache* cache) {
  for (std::size_t c = 1; c < kClasses; ++c) {
    GiveChain(state, c, cache->classes[c].current);
    GiveChain(state, c, cache->classes[c].full);
  }
  const std::lock_guard lock(state.threadsMutex);
  state.otherAllocations.fetch_add(cache->allocations.load(std::memory_order_relaxed), std::memory_order_relaxed);
  state.otherFrees.fetch_add(cache->frees.load(std::memory_order_relaxed), std::memory_order_relaxed);
  state.publishedBytes.fetch_add(cache->pendingBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
  (cache->previous != nullptr ? cache->previous->next : state.threads) = cache->next;
  if (cache->next != nullptr) cache->next->previous = cache->previous;
  delete cache;
}

ThreadCache* const kEnded = reinterpret_cast<ThreadCache*>(std::uintptr_t{1});
// null: not made yet; kEnded: the thread is ending. Read on every call, so in the static TLS block
// (a pointer's room, which the C library keeps for libraries loaded later too) rather than through
// a lookup call.
[[gnu::tls_model("initial-exec")]] thread_local ThreadCache* tCache = nullptr;

// Retires the thread's cache when the thread ends. Calls after that (from later destructors of
// the thread) go without a cache.
struct CacheOwner {
  bool armed = false;
  ~CacheOwner() {
    if (tCache != nullptr && tCache != kEnded) RetireThread(State(), tCache);
    tCache = kEnded;
  }
};
thread_local CacheOwner tCacheOwner;

// Makes the calling thread's cache; null when there is no memory for it.
[[gnu::noinline]] ThreadCache* MakeCacheOfThread(HeapState& state) {
  ThreadCache* cache = new (std::nothrow) ThreadCache;
  if (cache == nullptr) return nullptr;
  {
    const std::lock_guard lock(state.threadsMutex);
    cache->next = state.threads;
    if (state.threads != nullptr) state.threads->previous = cache;
    state.threads = cache;
  }
  tCache = cache;
  tCacheOwner.armed = true;  // its first use on the thread sets up the retirement
  return cache;
}

// The calling thread's cache, or null when it has none.
inline ThreadCache* CacheOfThread(HeapState& state) {
  ThreadCache* const cache = tCache;
  if (cache == kEnded) [[unlikely]]
    return nullptr;
  if (cache == nullptr) [[unlikely]]
    return MakeCacheOfThread(state);
  return cache;
}

// Cuts a new span for class c; false when the region is used up. Under the class list's lock.
bool CutSpan(HeapState& state, std::size_t c, ClassList& list) {
  std::size_t span = 0;
  {
    const std::lock_guard lock(state.spansMutex);
    if (state.nextSpan == state.region.spans) return false;
    span = state.nextSpan++;
  }
  state.spanClass[span].store(static_cast<std::uint8_t>(c), std::memory_order_relaxed);
  list.uncut = state.region.base + (span << kSpanBits);
  list.uncutEnd = list.uncut + kSpanBytes / kClassTable.blockSize[c] * kClassTable.blockSize[c];
  return true;
}

// A batch of class c for a thread whose chains are empty: from the shared list, else cut anew.
bool TakeBatch(HeapState& state, std::size_t c, Chain& into) {
  const std::uint32_t batch = kClassTable.batch[c];
  const std::size_t size = kClassTable.blockSize[c];
  ClassList& list = state.lists[c];
  const std::lock_guard lock(list.mutex);
  if (list.free.count <= batch) {
    into = list.free;
    list.free = {};
  } else {
    into.head = list.free.head;
    void* last = list.free.head;
    for (std::uint32_t i = 1; i < batch; ++i) last = NextOf(last);
    list.free.head = NextOf(last);
    list.free.count -= batch;
    NextOf(last) = nullptr;
    into.tail = last;
    into.count = batch;
  }
  while (into.count < batch) {
    if (list.uncut == list.uncutEnd && !CutSpan(state, c, list)) break;
    into.Push(list.uncut);
    list.uncut += size;
  }
  return into.count != 0;
}

// A block of the region for bytes (at most kSmallLimit), or null.
void* TakeFromRegion(HeapState& state, ThreadCache* cache, std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  ThreadCache::PerClass& mine = cache->classes[c];
  if (mine.current.count == 0) {
    if (mine.full.count != 0) {
      mine.current = mine.full;
      mine.full = {};
    } else if (!TakeBatch(state, c, mine.current)) {
      return nullptr;
    }
  }
  void* block = mine.current.Pop();
  std::memset(block, 0, bytes < kGranule ? kGranule : bytes);
  const std::size_t offset = static_cast<std::size_t>(static_cast<char*>(block) - state.region.base);
  state.region.sizes[offset / kGranule] = static_cast<std::uint16_t>(bytes + 1);
  return block;
}

// Gives back a block of the region of class c, to the thread or to the shared list.
void GiveToRegion(HeapState& state, ThreadCache* cache, void* block, std::size_t c) {
  if (cache == nullptr) {
    Chain one;
    one.Push(block);
    GiveChain(state, c, one);
    return;
  }
  ThreadCache::PerClass& mine = cache->classes[c];
  if (mine.current.count == kClassTable.batch[c]) {
    GiveChain(state, c, mine.full);
    mine.full = mine.current;
    mine.current = {};
  }
  mine.current.Push(block);
}

// A block from the C library, registered; null when there is no memory for it.
void* TakeFromLibrary(HeapState& state, std::size_t bytes) {
  // A zero-sized request still gets a block of its own, so every result is distinct.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) return nullptr;
  const std::uint64_t hash = Mix(block);
  Shard& shard = state.shards[hash >> (64 - kShardBits)];
  const std::lock_guard lock(shard.Mutex());
  if (!shard.Insert(block, bytes, hash)) {
    std::free(block);
    return nullptr;
  }
  return block;
}

[[noreturn]] void NotALiveBlock(const void* block) {
  std::fprintf(stderr, "host heap: zkmsc_HeapFree(%p): not a live block (never allocated or already freed)\n", block);
  std::abort();
}

// The offset of ptr in the region, or the region's size when it lies outside.
std::size_t OffsetInRegion(const HeapState& state, const void* ptr) {
  const auto at = reinterpret_cast<std::uintptr_t>(ptr);
  const auto base = reinterpret_cast<std::uintptr_t>(state.region.base);
  return at >= base && at - base < state.region.bytes ? at - base : state.region.bytes;
}

// The page-map entry of a live block of the region at offset, or null.
std::uint16_t* SizeEntry(const HeapState& state, std::size_t offset) {
  if (offset % kGranule != 0 || state.spanClass[offset >> kSpanBits].load(std::memory_order_relaxed) == 0) {
    return nullptr;
  }
  std::uint16_t* entry = &state.region.sizes[offset / kGranule];
  return *entry == 0 ? nullptr : entry;
}

// Consumes one step of the injection countdown; true when this attempt must fail.
bool InjectedFailure(HeapState& state) {
  int64_t countdown = state.failCountdown.load(std::memory_order_relaxed);
  if (countdown == 0) return false;
  while (countdown > 0 && !state.failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
  }
  return countdown == 1;
}

void CountFailure(HeapState& state) { state.failedAllocations.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

extern "C" void* zkmsc_HeapCalloc(size_t count, size_t size) {
  HeapState& state = State();
  size_t bytes = 0;
  if (InjectedFailure(state) || __builtin_mul_overflow(count, size, &bytes)) {
    CountFailure(state);
    return nullptr;
  }
  if (bytes == 0 && state.nullForZeroBytes.load(std::memory_order_relaxed)) return nullptr;
  ThreadCache* const cache = CacheOfThread(state);
  void* block = nullptr;
  if (bytes <= kSmallLimit && cache != nullptr && state.region.base != nullptr) {
    block = TakeFromRegion(state, cache, bytes);
  }
  if (block == nullptr) block = TakeFromLibrary(state, bytes);
  if (block == nullptr) {
    CountFailure(state);
    return nullptr;
  }
  CountAllocation(state, cache, bytes);
  return block;
}

extern "C" void zkmsc_HeapFree(void* block) {
  if (block == nullptr) return;
  HeapState& state = State();
  ThreadCache* const cache = CacheOfThread(state);
  const std::size_t offset = OffsetInRegion(state, block);
  std::size_t bytes = 0;
  if (offset != state.region.bytes) {
    const std::size_t c = state.spanClass[offset >> kSpanBits].load(std::memory_order_relaxed);
    std::uint16_t& entry = state.region.sizes[offset / kGranule];
    if (offset % kGranule != 0 || c == 0 || entry == 0) NotALiveBlock(block);
    bytes = static_cast<std::size_t>(entry - 1);
    entry = 0;
    GiveToRegion(state, cache, block, c);
  } else {
    const std::uint64_t hash = Mix(block);
    Shard& shard = state.shards[hash >> (64 - kShardBits)];
    {
      const std::lock_guard lock(shard.Mutex());
      Slot* const slot = shard.Find(block, hash);
      if (slot == nullptr) NotALiveBlock(block);
      bytes = slot->size;
      shard.Remove(*slot);
    }
    std::free(block);
  }
  CountFree(state, cache, bytes);
}

extern "C" ZkHeapStats zkmsc_test_HeapStats(void) {
  HeapState& state = State();
  const std::lock_guard lock(state.threadsMutex);
  int64_t allocations = state.otherAllocations.load();
  int64_t frees = state.otherFrees.load();
  int64_t liveBytes = state.publishedBytes.load();
  for (const ThreadCache* cache = state.threads; cache != nullptr; cache = cache->next) {
    allocations += cache->allocations.load(std::memory_order_relaxed);
    frees += cache->frees.load(std::memory_order_relaxed);
    liveBytes += cache->pendingBytes.load(std::memory_order_relaxed);
  }
  if (liveBytes < 0) liveBytes = 0;  // only while other threads are between a free and its count
  ZkHeapStats total{};
  total.allocations = allocations;
  total.frees = frees;
  total.liveBlocks = allocations - frees;
  total.failedAllocations = state.failedAllocations.load();
  total.liveBytes = static_cast<size_t>(liveBytes);
  const int64_t peak = state.peakBytes.load();
  total.peakBytes = static_cast<size_t>(peak > liveBytes ? peak : liveBytes);
  return total;
}

extern "C" void zkmsc_test_FailAllocation(int64_t n) { State().failCountdown.store(n > 0 ? n : 0); }

extern "C" void zkmsc_test_NullForZeroBytes(int on) { State().nullForZeroBytes.store(on != 0); }

extern "C" size_t zkmsc_test_BlockSize(const void* ptr) {
  if (ptr == nullptr) return 0;
  HeapState& state = State();
  const std::size_t offset = OffsetInRegion(state, ptr);
  if (offset != state.region.bytes) {
    const std::uint16_t* const entry = SizeEntry(state, offset);
    return entry == nullptr ? 0 : static_cast<size_t>(*entry - 1);
  }
  const std::uint64_t hash = Mix(ptr);
  Shard& shard = state.shards[hash >> (64 - kShardBits)];
  const std::lock_guard lock(shard.Mutex());
  const Slot* const slot = shard.Find(ptr, hash);
  return slot == nullptr ? 0 : slot->size;
}
