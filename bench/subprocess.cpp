// Another program run to its end, through the child process of the test support.
#include "bench/subprocess.h"

#include <filesystem>
#include <stdexcept>

#include "tests/support/child_process.h"

ProcessResult RunProcess(const std::vector<std::string>& arguments) {
  ProcessResult result;
  try {
    const ProcessRun run = RunToEnd(arguments, {}, false);
    result.exitCode = run.exitStatus < 128 ? run.exitStatus : -1;
    result.output = run.out;
  } catch (const std::runtime_error&) {
    result.exitCode = -1;
  }
  return result;
}

std::string SelfExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
