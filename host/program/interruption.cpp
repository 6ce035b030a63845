#include "host/program/interruption.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

// The byte the handler writes; the watchdog's owner writes another to stop it.
constexpr char kRequest = 1;
constexpr char kStop = 0;

volatile std::sig_atomic_t receivedSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;
std::atomic<int> pagersShown{0};
std::atomic<bool> progressLine{false};

// Never destroyed: the watchdog may use them while the program's own exit runs static destructors.
std::timed_mutex& OutputMutex() {
  static auto* mutex = new std::timed_mutex;
  return *mutex;
}

struct FolderRegistry {
  std::timed_mutex mutex;
  std::map<std::string, std::vector<std::string>> folders;  // folder -> names made in it
};

FolderRegistry& Registry() {
  static auto* registry = new FolderRegistry;
  return *registry;
}

void RemoveFolder(const std::string& folder, const std::vector<std::string>& entries) noexcept {
  // Only the names the program made, then the folder: nothing else can be deleted by mistake.
  for (const std::string& entry : entries) unlink(entry.c_str());
  rmdir(folder.c_str());
}

extern "C" void Record(int signal) {
  const int savedErrno = errno;
  if (receivedSignal == 0) receivedSignal = signal;
  const char wake = kRequest;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &wake, 1);
  errno = savedErrno;
}

// Out: true for a request, false when the watchdog is to stop.
bool WaitForRequest() {
  char wake = kStop;
  while (read(wakeRead, &wake, 1) < 0 && errno == EINTR) {
  }
  return wake == kRequest || receivedSignal != 0;
}

bool AnotherRequestWithin(std::chrono::milliseconds wait) {
  pollfd descriptor{wakeRead, POLLIN, 0};
  return poll(&descriptor, 1, static_cast<int>(wait.count())) > 0;
}

void Watch() {
  if (!WaitForRequest()) return;
  std::timed_mutex& output = OutputMutex();
  bool locked = false;
  if (pagersShown.load() > 0) {
    // The pager has the terminal: wait until it ends, or until the user asks again.
    while (!(locked = output.try_lock_for(std::chrono::milliseconds(100)))) {
      if (AnotherRequestWithin(std::chrono::milliseconds(0))) break;
    }
  } else {
    locked = output.try_lock_for(std::chrono::seconds(1));
  }
  if (locked) std::fflush(stdout);
  if (progressLine.load()) {
    static const char kClear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kClear, sizeof kClear - 1);
  }
  FolderRegistry& registry = Registry();
  if (registry.mutex.try_lock_for(std::chrono::seconds(1))) {
    for (const auto& [folder, entries] : registry.folders) RemoveFolder(folder, entries);
  }
  _exit(128 + receivedSignal);
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  int descriptors[2];
  if (pipe2(descriptors, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for interruptions");
  wakeRead = descriptors[0];
  wakeWrite = descriptors[1];
  // The watchdog starts with the requests blocked, so that their handler runs on the other threads.
  sigset_t requests;
  sigemptyset(&requests);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&requests, signal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &requests, &previous);
  watchdog_ = std::thread(Watch);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns instead of waiting on
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

InterruptionWatch::~InterruptionWatch() {
  const char stop = kStop;
  if (write(wakeWrite, &stop, 1) == 1) watchdog_.join();
  if (watchdog_.joinable()) watchdog_.detach();
}

bool Interrupted() { return receivedSignal != 0; }

int InterruptedExitStatus() { return 128 + receivedSignal; }

std::unique_lock<std::timed_mutex> LockOutput() { return std::unique_lock<std::timed_mutex>(OutputMutex()); }

void ProgressLineShown(bool shown) noexcept { progressLine.store(shown); }

PagerShown::PagerShown() { pagersShown.fetch_add(1); }

PagerShown::~PagerShown() { pagersShown.fetch_sub(1); }

std::filesystem::path TemporaryFolders::Make(const std::string& pattern) {
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
  }
  registry.folders[buffer.data()];
  return std::filesystem::path(buffer.data());
}

void TemporaryFolders::AddEntry(const std::filesystem::path& folder, const std::filesystem::path& entry) {
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  registry.folders[folder.native()].push_back(entry.native());
}

void TemporaryFolders::Remove(const std::filesystem::path& folder) noexcept {
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  const auto found = registry.folders.find(folder.native());
  if (found == registry.folders.end()) return;
  RemoveFolder(found->first, found->second);
  registry.folders.erase(found);
}
