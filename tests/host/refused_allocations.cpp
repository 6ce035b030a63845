// The replaced global operator new and delete of refused_allocations.h: malloc and free, with the
// refusal. (A file of its own: inlined into the code that allocates, the pair would read to the
// compiler as a mismatch of the library's new with free.)
#include "tests/host/refused_allocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> refusedFrom{std::numeric_limits<std::size_t>::max()};

}  // namespace

RefusedAllocations::RefusedAllocations(std::size_t from) { refusedFrom = from; }

RefusedAllocations::~RefusedAllocations() { refusedFrom = std::numeric_limits<std::size_t>::max(); }

void* operator new(std::size_t size) {
  if (size >= refusedFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
