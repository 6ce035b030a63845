#include "host_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// A file under the system's temporary folder that takes one stream of the child; removed at the end.
class CaptureFile {
 public:
  CaptureFile() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/host-run-XXXXXX";
    descriptor_ = mkstemp(path_.data());
    if (descriptor_ < 0) throw std::runtime_error("mkstemp failed");
  }
  ~CaptureFile() {
    close(descriptor_);
    unlink(path_.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int Descriptor() const { return descriptor_; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string path_;
  int descriptor_ = -1;
};

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& o : overrides) replaced = replaced || o.substr(0, o.find('=')) == name;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  CaptureFile out;
  CaptureFile err;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = ChildEnvironment(environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.Descriptor(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.Descriptor(), STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argvPointers[0], &actions, nullptr, argvPointers.data(), envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  HostRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = out.Contents();
  run.err = err.Contents();
  return run;
}

BlockedHost::BlockedHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  const char* base = std::getenv("TMPDIR");
  errPath_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/host-run-XXXXXX";
  errDescriptor_ = mkstemp(errPath_.data());
  if (errDescriptor_ < 0 || pipe(pipe_) != 0) throw std::runtime_error("cannot make the child's streams");
  std::vector<std::string> argv{PLEIADES_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = ChildEnvironment(environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errDescriptor_, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_[0]);
  const int spawned =
      posix_spawn(&child_, argvPointers[0], &actions, nullptr, argvPointers.data(), envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_[1]);
  pipe_[1] = -1;
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

BlockedHost::~BlockedHost() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  close(pipe_[0]);
  close(errDescriptor_);
  unlink(errPath_.c_str());
}

void BlockedHost::Signal(int signal) const { kill(child_, signal); }

int BlockedHost::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      child_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    usleep(10000);
  }
}

std::string BlockedHost::Err() const {
  std::ifstream in(errPath_, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
