// Another program run to its end, through the child process of the test support.
#include "bench/subprocess.h"

#include <filesystem>
#include <stdexcept>

ProcessRun RunProcess(const std::vector<std::string>& arguments) {
  try {
    return RunToEnd(arguments, {}, false);
  } catch (const std::runtime_error&) {
    return ProcessRun{};
  }
}

std::string SelfExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
