/*
 * Starts programs with posix_spawnp and collects their exit status and output. RunToEnd sends the
 * streams to files, waits and only then reads them, so a child with much output cannot block on a
 * full pipe. pid_ ties the methods together: it is above zero while the child has not been reaped
 * and -1 once a wait has collected it, which tells the destructor and Signal whether there is
 * still a process to address.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

// This process's environment with overrides (NAME=value) replacing or added to its entries.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // Compares whole names up to the first '=': the override A=2 drops A=1 but keeps AB=1.
    for (const std::string& o : overrides) replaced = replaced || o.substr(0, o.find('=')) == name;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The pointers borrow the strings' own characters, so texts must outlive them and stay unchanged.
// The closing null ends the list for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Frees the spawn file actions on every path.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

CaptureFile::CaptureFile() {
  const char* base = std::getenv("TMPDIR");
  path_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/child-stream-XXXXXX";
  // mkstemp writes the chosen name over the X's in path_, which the later read and unlink rely on.
  descriptor_ = mkstemp(path_.data());
  if (descriptor_ < 0) throw std::runtime_error("cannot make a file for a child's stream in " + path_);
}

CaptureFile::~CaptureFile() {
  close(descriptor_);
  unlink(path_.c_str());
}

std::string CaptureFile::Contents() const { return ReadBytes(path_); }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int out,
                           int err, int closeInChild) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  std::vector<std::string> arguments = argv;
  std::vector<std::string> envp = ChildEnvironment(environment);
  std::vector<char*> argvPointers = Pointers(arguments);
  std::vector<char*> envpPointers = Pointers(envp);
  SpawnActions actions;
  // The child carries these out in the order added, so closeInChild is closed only after the
  // streams have been duplicated.
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(actions.Get(), out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(actions.Get(), err, STDERR_FILENO);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(actions.Get(), closeInChild);
  if (posix_spawnp(&pid_, argvPointers[0], actions.Get(), nullptr, argvPointers.data(), envpPointers.data()) != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  // SIGKILL cannot be caught, so the wait ends; without the wait a zombie would remain. EINTR only
  // means that a signal interrupted it.
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ChildProcess::Signal(int signal) const {
  // Guards against kill with -1, which would signal every process this one may reach.
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // The system may reuse the number after reaping, so it is forgotten at once.
  pid_ = -1;
  return ExitStatus(status);
}

int ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ExitStatus(status);
    }
    // Tested after the poll, so a zero timeout still looks once. On -1 the child stays owned and
    // can be waited for again.
    if (std::chrono::steady_clock::now() >= end) return -1;
    usleep(10000);
  }
}

ProcessRun RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    bool captureErr) {
  const CaptureFile out;
  const CaptureFile err;
  ChildProcess child(argv, environment, out.Descriptor(), captureErr ? err.Descriptor() : -1);
  ProcessRun run;
  run.exitStatus = child.Wait();
  run.out = out.Contents();
  if (captureErr) run.err = err.Contents();
  return run;
}
