// Allocations refused on purpose: the program that links refused_allocations.cpp replaces the
// global operator new, so that a test can make every allocation from a size up fail, as it would
// on a machine out of memory.
#ifndef PLEIADES_TESTS_HOST_REFUSED_ALLOCATIONS_H
#define PLEIADES_TESTS_HOST_REFUSED_ALLOCATIONS_H

#include <cstddef>

// While it lives, operator new throws std::bad_alloc for `from` bytes or more (on any thread).
class RefusedAllocations {
 public:
  explicit RefusedAllocations(std::size_t from);
  ~RefusedAllocations();
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};

#endif  // PLEIADES_TESTS_HOST_REFUSED_ALLOCATIONS_H
