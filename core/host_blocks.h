// Zero-filled host-heap blocks for the records of a tree, and an owner for a block held during a call.
#ifndef PLEIADES_CORE_HOST_BLOCKS_H
#define PLEIADES_CORE_HOST_BLOCKS_H

#include <cstdint>
#include <memory>
#include <new>

#include "platform/host_toolkit.h"

namespace pleiades {

// One zero-filled record T from the host heap. Throws std::bad_alloc when the heap refuses.
template <typename T>
T* NewHostRecord() {
  void* block = zkmsc_HeapCalloc(1, sizeof(T));  // NOLINT(bugprone-sizeof-expression): T may be a pointer
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<T*>(block);
}

// `count` zero-filled records T in one host-heap block. For a count of 0, whatever the host heap
// gives for zero elements: a block of its own, or null, which a host heap may give and which is then
// no refusal. Throws std::bad_alloc when the heap refuses another count or count is negative.
template <typename T>
T* NewHostArray(int32_t count) {
  if (count < 0) throw std::bad_alloc();
  void* block = zkmsc_HeapCalloc(static_cast<size_t>(count), sizeof(T));
  if (block == nullptr && count != 0) throw std::bad_alloc();
  return static_cast<T*>(block);
}

struct HostBlockFree {
  void operator()(void* block) const noexcept { zkmsc_HeapFree(block); }
};

// Owns a host-heap block (a string or a scratch buffer) until the end of a scope or release().
template <typename T>
using HostBlock = std::unique_ptr<T, HostBlockFree>;

}  // namespace pleiades

#endif  // PLEIADES_CORE_HOST_BLOCKS_H
