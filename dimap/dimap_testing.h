// Test-only interface of the DIMAP library: making one of its operations fail on purpose, so that
// callers can prove they release everything and report well whatever the library throws; and
// counting the files it opens and the documents it parses.
// The operations counted are DimapRootNode::Initialize and GetProfileName,
// DimapDocumentFactory::DocumentOpenWithType and every getter of PleiadesDimapDocument.
#ifndef PLEIADES_DIMAP_DIMAP_TESTING_H
#define PLEIADES_DIMAP_DIMAP_TESTING_H

#include <cstdint>

#include "platform/dimap_library.h"

enum class ZkDimapFailure {
  kRuntimeError,  // std::runtime_error("injected DIMAP library failure")
  kBadAlloc,      // std::bad_alloc, a standard exception that is not a runtime error
  kNonStandard,   // ZkDimapInjectedFailure, derived from no standard exception
};

// What kNonStandard throws.
struct ZKDIMAP_API ZkDimapInjectedFailure {};

// Makes the n-th counted operation from now (1: the next one) throw `failure` before it does anything;
// 0 turns injection off. Only one failure is pending at a time.
ZKDIMAP_API void zkdimap_test_FailOperation(int64_t n, ZkDimapFailure failure);

// Counted operations since the process started.
ZKDIMAP_API int64_t zkdimap_test_OperationCount();

// Files the library has opened since the process started: every open() it called, also those that
// failed. A call of the plug-in opens its support file once.
ZKDIMAP_API int64_t zkdimap_test_FilesOpened();

// Bytes the library has copied into a larger buffer while reading files since the process started.
ZKDIMAP_API int64_t zkdimap_test_BytesCopiedGrowing();

// Whole documents the factory has parsed since the process started, and parses it has taken again
// from an earlier open of the same bytes instead (document_cache.h).
ZKDIMAP_API int64_t zkdimap_test_DocumentsParsed();
ZKDIMAP_API int64_t zkdimap_test_KeptParsesReused();
// Releases every parse the library keeps between calls, so that the next open of any document parses
// it (the benchmarks time a first call on a scene this way).
ZKDIMAP_API void zkdimap_test_ReleaseKeptParses();
// What the kept parses hold now: their buffers and pugixml's nodes, as the bound on them counts it.
ZKDIMAP_API int64_t zkdimap_test_KeptMemory();

// Bytes this thread has had the library's pugixml allocate since it started (the library links its
// own pugixml; its allocations are counted for the bound on kept parses).
ZKDIMAP_API int64_t zkdimap_test_PugixmlBytesAllocatedOnThisThread();

// How long before it is read a file must have been changed last for the library to tell it unchanged
// later by its identity alone (device, inode, size and times) instead of reading its bytes again;
// negative restores the library's own margin of a few seconds. With 0 a file the test has just
// written is told unchanged by its identity: the test must then change it in ways its identity shows.
ZKDIMAP_API void zkdimap_test_SetSettledAfter(int64_t nanoseconds);

#endif  // PLEIADES_DIMAP_DIMAP_TESTING_H
