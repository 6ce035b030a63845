// Test-only interface of the toolkit stand-in: heap accounting, allocation-failure injection, live
// reports, and capture of what the text viewer would show. Never used by the plug-in.
#ifndef PLEIADES_HOST_TOOLKIT_TOOLKIT_TESTING_H
#define PLEIADES_HOST_TOOLKIT_TOOLKIT_TESTING_H

#include "host/toolkit/host_extras.h"
#include "platform/host_toolkit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZkHeapStats {
  int64_t liveBlocks;         // blocks given out and not yet taken back
  int64_t allocations;        // successful zkmsc_HeapCalloc calls since the process started
  int64_t frees;              // zkmsc_HeapFree calls that took a block back
  int64_t failedAllocations;  // refused calls (overflow, injected failure, no memory)
  size_t liveBytes;
  size_t peakBytes;
} ZkHeapStats;

ZK_API ZkHeapStats zkmsc_test_HeapStats(void);
// Makes the n-th allocation from now fail (1: the next one); 0 turns injection off.
// Every zkmsc_HeapCalloc call counts, one refused for overflow too; the failure happens once.
ZK_API void zkmsc_test_FailAllocation(int64_t n);
// Size of a live block, or 0 when ptr is not a live block.
ZK_API size_t zkmsc_test_BlockSize(const void* ptr);
// While on (non-zero), a request of zero bytes gives null, as a host heap may, instead of a block of
// its own; it is counted neither as an allocation nor as a refusal. 0 turns it off.
ZK_API void zkmsc_test_NullForZeroBytes(int on);

// Error reports made and not yet deleted, in the whole process. Reports live on the C++ heap, not
// the host heap, so the heap's accounting does not see a lost one; this count does.
ZK_API int64_t zkerr_test_LiveReports(void);
// While a sink (ZkLineSink, host_extras.h) is set, zkqvw_LpView hands the file name (its bytes, as
// zktxt::FileNameFromHostText gives them) to it instead of showing the file.
ZK_API void zkqvw_test_SetViewSink(ZkLineSink sink, void* context);

#ifdef __cplusplus
}
#endif

#endif  // PLEIADES_HOST_TOOLKIT_TOOLKIT_TESTING_H
