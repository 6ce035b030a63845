// Running another program the way a user's shell would, without a shell: for the simulator, the
// Python peer and the probes that need a fresh process.
#ifndef PLEIADES_BENCH_SUBPROCESS_H
#define PLEIADES_BENCH_SUBPROCESS_H

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// Starts arguments[0] (looked up in PATH when it has no slash) with the given arguments, waits for it
// and returns its exit status (-1 when it could not start) and standard output. Its standard error
// goes to ours.
ProcessRun RunProcess(const std::vector<std::string>& arguments);

// The path of the running executable, so that a probe can start a fresh copy of this program.
std::string SelfExecutablePath();

#endif  // PLEIADES_BENCH_SUBPROCESS_H
