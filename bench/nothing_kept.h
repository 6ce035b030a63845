// The state a benchmark of the plug-in starts from: nothing kept by the DIMAP library.
#ifndef PLEIADES_BENCH_NOTHING_KEPT_H
#define PLEIADES_BENCH_NOTHING_KEPT_H

#include "dimap/dimap_testing.h"

// Releases every parse the DIMAP library keeps, when a benchmark starts and when it ends: each one
// starts as a caller new to its scene would, and leaves nothing for the next one to take (the parse
// that the extractions of BM_FreeSensorMetaData kept went to the first validity test of BM_Road).
struct NothingKept {
  NothingKept() { zkdimap_test_ReleaseKeptParses(); }
  ~NothingKept() { zkdimap_test_ReleaseKeptParses(); }
  NothingKept(const NothingKept&) = delete;
  NothingKept& operator=(const NothingKept&) = delete;
};

#endif  // PLEIADES_BENCH_NOTHING_KEPT_H
