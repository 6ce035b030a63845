// The clock of the benchmarks that time a part of each iteration themselves. It counts the CPU time
// of the calling thread (user and kernel), as Google Benchmark's own CPU time does, so that other
// work on a shared machine does not stretch the result. Reading it costs about a microsecond, so
// short calls are timed in batches.
#ifndef PLEIADES_BENCH_THREAD_CPU_CLOCK_H
#define PLEIADES_BENCH_THREAD_CPU_CLOCK_H

#include <time.h>

#include <cstddef>
#include <cstdint>

// Seconds of CPU time the calling thread has used so far.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How many calls on a document of this size one reading of the clock should span: several for
// documents under a megabyte, whose calls take microseconds, one for larger ones.
inline std::size_t TimedBatchSize(std::uintmax_t documentBytes) { return documentBytes < (1u << 20) ? 8 : 1; }

#endif  // PLEIADES_BENCH_THREAD_CPU_CLOCK_H
