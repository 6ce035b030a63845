// What pugixml allocates, counted per thread: the memory a parse holds is what its thread allocated
// through pugixml while it ran. The library links its own copy of pugixml, so this counting allocator
// is the library's alone; no other user of pugixml in the process sees it.
#ifndef PLEIADES_DIMAP_PARSE_MEMORY_H
#define PLEIADES_DIMAP_PARSE_MEMORY_H

#include <cstddef>

namespace zkdimap {

// Bytes this thread has asked pugixml's allocation function for since it started.
std::size_t PugixmlBytesAllocatedOnThisThread();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_PARSE_MEMORY_H
