#include "dimap/parse_memory.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace zkdimap {

namespace {

thread_local std::size_t allocatedOnThisThread = 0;

void* CountingAllocate(std::size_t size) {
  allocatedOnThisThread += size;
  return std::malloc(size);
}

void Deallocate(void* block) { std::free(block); }

// Installed when the library is loaded, before any parse; malloc and free are pugixml's own defaults.
struct CountingAllocator {
  CountingAllocator() { pugi::set_memory_management_functions(CountingAllocate, Deallocate); }
};

const CountingAllocator installed;

}  // namespace

std::size_t PugixmlBytesAllocatedOnThisThread() { return allocatedOnThisThread; }

}  // namespace zkdimap
