// The test interface of dimap_testing.h: the operation counter with its injected failures, and the
// counts of the files, parses and kept parses.
#include "dimap/dimap_testing.h"

#include <atomic>
#include <new>
#include <stdexcept>

#include "dimap/document_cache.h"
#include "dimap/file_bytes.h"
#include "dimap/parsed_document.h"
#include "dimap/xml_parse.h"

namespace {

std::atomic<int64_t> operationCount{0};
std::atomic<int64_t> failCountdown{0};  // 0: nothing pending; n: the n-th operation from now fails
std::atomic<ZkDimapFailure> pendingFailure{ZkDimapFailure::kRuntimeError};

}  // namespace

namespace zkdimap {

// Counts the operation before it may throw, so injected failures are included in the total.
void CountOperation() {
  ++operationCount;
  int64_t countdown = failCountdown.load();
  // A failed exchange reloads countdown, so the loop retries with the current value and stops at
  // 0. A successful one leaves the value before the decrement, so a single thread sees 1 and
  // throws. After n = 2, the first call turns 2 into 1 and returns; the second turns 1 into 0 and
  // throws.
  while (countdown > 0 && !failCountdown.compare_exchange_weak(countdown, countdown - 1)) {
  }
  if (countdown != 1) return;
  switch (pendingFailure.load()) {
    case ZkDimapFailure::kRuntimeError:
      throw std::runtime_error("injected DIMAP library failure");
    case ZkDimapFailure::kBadAlloc:
      throw std::bad_alloc();
    case ZkDimapFailure::kNonStandard:
      throw ZkDimapInjectedFailure{};
  }
}

}  // namespace zkdimap

void zkdimap_test_FailOperation(int64_t n, ZkDimapFailure failure) {
  // Stored before the countdown is armed, so the operation that reaches the end of it finds this
  // kind.
  pendingFailure = failure;
  failCountdown = n > 0 ? n : 0;
}

int64_t zkdimap_test_OperationCount() { return operationCount.load(); }

int64_t zkdimap_test_FilesOpened() { return zkdimap::FilesOpened(); }

int64_t zkdimap_test_BytesCopiedGrowing() { return zkdimap::BytesCopiedGrowing(); }

int64_t zkdimap_test_DocumentsParsed() { return zkdimap::DocumentsParsed(); }

int64_t zkdimap_test_KeptParsesReused() { return zkdimap::KeptParsesReused(); }

// Empties the cache only: a parse already taken out by a root node or document stays with its
// holder.
void zkdimap_test_ReleaseKeptParses() { zkdimap::ReleaseKeptParses(); }

int64_t zkdimap_test_KeptMemory() { return static_cast<int64_t>(zkdimap::KeptMemory()); }

int64_t zkdimap_test_PugixmlBytesAllocatedOnThisThread() {
  return static_cast<int64_t>(zkdimap::PugixmlBytesAllocatedOnThisThread());
}

void zkdimap_test_SetSettledAfter(int64_t nanoseconds) { zkdimap::SetSettledAfter(nanoseconds); }
