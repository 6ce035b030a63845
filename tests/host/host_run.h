// Runs pleiades-host as a child process with a fixed argument vector (no shell) and collects what
// it wrote and how it ended; and the JSON lines it wrote.
#ifndef PLEIADES_TESTS_HOST_HOST_RUN_H
#define PLEIADES_TESTS_HOST_HOST_RUN_H

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include <nlohmann/json.hpp>

// What a run gave: its exit status (or 128 + the signal that ended it), standard output and error.
using HostRun = ProcessRun;

// In: the program, the arguments after its name; environment entries NAME=value that replace or add
// to this process's environment. Standard input is /dev/null.
HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

// A copy of the pleiades-host of this build at folder/name, executable, with the stand-in libraries
// it links beside it (it finds them beside itself, as the build's does); returns its path.
std::filesystem::path CopyHostProgram(const TempFolder& folder, std::string_view name);

// RunProgram on the pleiades-host of this build.
inline HostRun RunHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  return RunProgram(PLEIADES_HOST_PROGRAM, arguments, environment);
}

// RunHost as a user whom file permissions bind: this user when it is not the superuser, else
// uid and gid 65534 through setpriv (no user is made for it), with a TMPDIR of its own. What it
// reads must be open to others.
HostRun RunHostUnprivileged(const std::vector<std::string>& arguments);
// Why RunHostUnprivileged cannot start the program at all (a folder above the build closed to
// others, as a private temporary folder is), or empty when it can.
std::string UnprivilegedStartFailure();
// First statement of a test that runs RunHostUnprivileged.
#define SKIP_UNLESS_UNPRIVILEGED_STARTS()                                                              \
  if (const std::string failure = UnprivilegedStartFailure(); !failure.empty())                        \
  GTEST_SKIP() << "the program cannot be started as another user from where it was built (" << failure \
               << "): build it in a folder open to others to run this test"

// The lines of a program's output, without their ends.
std::vector<std::string> OutputLines(const std::string& text);

// The numbers of a line of fields separated by separator (a CSV line of locate, a line of
// gdaltransform); empty fields are passed over.
std::vector<double> FieldNumbers(const std::string& line, char separator = ',');

// A number with all its digits (17 significant), as a user pastes one back into a command.
std::string FullPrecision(double value);

// Each line of out parsed as one JSON document (info --json writes one a line).
std::vector<nlohmann::json> JsonLines(const std::string& out);

// pleiades-host of this build running in the background, its standard output a pipe that nobody
// reads (so that a write blocks once the pipe is full) until the test reads it, its standard error a
// file.
class BlockedHost {
 public:
  // pipeBytes: what the pipe holds (0: the system's default; at least a page).
  BlockedHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
              int pipeBytes = 0);
  // Kills the child if it still runs.
  ~BlockedHost();
  BlockedHost(const BlockedHost&) = delete;
  BlockedHost& operator=(const BlockedHost&) = delete;

  void Signal(int signal) const { child_->Signal(signal); }
  // Out: the exit status (128 + the signal that ended it), or -1 when it still runs after timeout.
  int Wait(std::chrono::milliseconds timeout) { return child_->WaitFor(timeout); }
  // What it wrote to standard error so far.
  std::string Err() const { return err_.Contents(); }
  // Reads its standard output up to the end of the first line, then closes the pipe as `| head -1`
  // does. Out: that line, without its newline.
  std::string ReadLineAndClose();
  // Reads its standard output up to the end of the next line. Out: that line with its newline ("" at
  // the end of the output).
  std::string ReadLine();
  // Reads its standard output to the end, `chunk` bytes at a time at most (a slow reader).
  std::string ReadToEnd(size_t chunk);
  // The bytes its standard output holds, written and not yet read.
  int Pending() const;
  // True when its main thread sleeps (in a blocked call).
  bool Sleeping() const;

 private:
  int pipe_[2] = {-1, -1};
  CaptureFile err_;
  std::optional<ChildProcess> child_;
};

#endif  // PLEIADES_TESTS_HOST_HOST_RUN_H
