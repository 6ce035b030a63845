// Another program run as a child process without a shell: the host program in its tests, the
// simulator, the Python peer and the fresh probes of the benchmarks.
#ifndef PLEIADES_TESTS_SUPPORT_CHILD_PROCESS_H
#define PLEIADES_TESTS_SUPPORT_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A file under the system's temporary folder ($TMPDIR or /tmp) that takes one stream of a child;
// removed with the object.
class CaptureFile {
 public:
  CaptureFile();  // throws std::runtime_error when the file cannot be made
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int Descriptor() const { return descriptor_; }
  // What the file holds now.
  std::string Contents() const;

 private:
  std::string path_;
  int descriptor_ = -1;
};

// A started program: standard input from /dev/null, standard output and error where the caller
// says. Killed and reaped when the object goes while it still runs.
class ChildProcess {
 public:
  // In: argv (argv[0] looked up in PATH when it has no slash); environment, entries NAME=value that
  // replace or add to this process's environment; out and err, the descriptors its standard output
  // and error go to (-1: this process's own); closeInChild, a descriptor the child must not keep
  // open (the other end of a pipe), or -1. Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int out, int err,
               int closeInChild = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int signal) const;
  // Its process id; -1 once it has been waited for.
  pid_t Pid() const { return pid_; }
  // Waits for its end. Result: its exit status, or 128 + the number of the signal that ended it.
  int Wait();
  // The same, or -1 when it still runs after timeout.
  int WaitFor(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
};

// What a program run to its end gave.
struct ProcessRun {
  int exitStatus = -1;  // its exit status, or 128 + the signal that ended it
  std::string out;      // standard output
  std::string err;      // standard error; empty when it went to this process's own
};

// Runs argv (see ChildProcess) to its end. With captureErr false its standard error goes to this
// process's own. Throws std::runtime_error when it cannot be started.
ProcessRun RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                    bool captureErr = true);

#endif  // PLEIADES_TESTS_SUPPORT_CHILD_PROCESS_H
