// Runs pleiades-host as a child process with a fixed argument vector (no shell) and collects what
// it wrote and how it ended.
#ifndef PLEIADES_TESTS_HOST_HOST_RUN_H
#define PLEIADES_TESTS_HOST_HOST_RUN_H

#include <string>
#include <vector>

struct HostRun {
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;      // standard output
  std::string err;      // standard error
};

// In: the program, the arguments after its name; environment entries NAME=value that replace or add
// to this process's environment. Standard input is /dev/null.
HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

// RunProgram on the pleiades-host of this build.
inline HostRun RunHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  return RunProgram(PLEIADES_HOST_PROGRAM, arguments, environment);
}

#endif  // PLEIADES_TESTS_HOST_HOST_RUN_H
