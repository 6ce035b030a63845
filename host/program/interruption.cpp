#include "host/program/interruption.h"

#include <dirent.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "host/program/private_folder.h"

namespace {

// The byte the handler writes; the watchdog's owner writes another to stop it.
constexpr char kRequest = 1;
constexpr char kStop = 0;
// SIGPIPE: a reader that closed the output (`| head -1`) ends the program as Ctrl-C does, with
// 128 + 13 = 141 as when the signal kills it, but with the temporary folders removed first.
constexpr int kRequests[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Written by the handler, read by every thread: a lock-free atomic, which a handler may use.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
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
  std::map<const RegisteredFolder*, std::unique_ptr<RegisteredFolder>> folders;
};

FolderRegistry& Registry() {
  static auto* registry = new FolderRegistry;
  return *registry;
}

void RemoveFolder(const RegisteredFolder& folder) noexcept {
  // Only the names the program made, then the folder: nothing else can be deleted by mistake. All
  // through the folder's descriptor and its base's: whatever its path leads to now is not touched.
  for (const std::string& entry : folder.entries) unlinkat(folder.descriptor, entry.c_str(), 0);
  if (folder.extractedDocuments) {
    // Named by their own rule, not listed: they come while the watchdog may look.
    const int listed = openat(folder.descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr) {
      while (const dirent* entry = readdir(entries)) {
        if (IsExtractedDocumentName(entry->d_name)) unlinkat(folder.descriptor, entry->d_name, 0);
      }
      closedir(entries);
    } else if (listed >= 0) {
      close(listed);
    }
  }
  // The name in the base goes only while it is still this folder.
  struct stat held {};
  struct stat named {};
  if (fstat(folder.descriptor, &held) == 0 &&
      fstatat(folder.base, folder.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino) {
    unlinkat(folder.base, folder.name.c_str(), AT_REMOVEDIR);
  }
}

// In: the start of a name. Out: it with six characters of mkdtemp's alphabet, at random.
std::string RandomName(const std::string& prefix) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    throw std::runtime_error(std::string("cannot name a temporary folder: ") + std::strerror(errno));
  }
  std::string name = prefix;
  for (const unsigned char byte : random) name += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return name;
}

extern "C" void Record(int signal) {
  const int savedErrno = errno;
  int none = 0;
  receivedSignal.compare_exchange_strong(none, signal);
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

// In: a descriptor, bytes. Out: true when all of them were written, in as many writes as it takes.
bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A descriptor that another program made non-blocking: wait for room.
      pollfd room{descriptor, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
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
    // Each folder's lock is kept: no worker makes a name in it again before the end.
    for (const auto& [key, folder] : registry.folders) {
      if (folder->names.try_lock_for(std::chrono::seconds(1))) RemoveFolder(*folder);
    }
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
  for (int signal : kRequests) sigaddset(&requests, signal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &requests, &previous);
  watchdog_ = std::thread(Watch);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns instead of waiting on
  for (int signal : kRequests) sigaction(signal, &action, nullptr);
}

InterruptionWatch::~InterruptionWatch() {
  const char stop = kStop;
  if (write(wakeWrite, &stop, 1) == 1) watchdog_.join();
  if (watchdog_.joinable()) watchdog_.detach();
}

bool Interrupted() { return receivedSignal != 0; }

int InterruptedExitStatus() { return 128 + receivedSignal; }

void AwaitTheEnd() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

std::unique_lock<std::timed_mutex> LockOutput() { return std::unique_lock<std::timed_mutex>(OutputMutex()); }

bool WriteLines(std::string_view out, std::string_view err) {
  const auto lock = LockOutput();
  if (Interrupted()) return false;
  // What went through stdio before (a caller's printf) comes first, as it was written.
  std::fflush(stdout);
  const bool wroteOut = WriteAll(STDOUT_FILENO, out);
  std::fflush(stderr);
  return WriteAll(STDERR_FILENO, err) && wroteOut;
}

void ProgressLineShown(bool shown) noexcept { progressLine.store(shown); }

PagerShown::PagerShown() { pagersShown.fetch_add(1); }

PagerShown::~PagerShown() { pagersShown.fetch_sub(1); }

RegisteredFolder::~RegisteredFolder() {
  if (descriptor >= 0) close(descriptor);
}

RegisteredFolder& TemporaryFolders::Make(int base, const std::filesystem::path& basePath, const std::string& prefix,
                                         const std::vector<std::string>& names, bool extractedDocuments) {
  auto folder = std::make_unique<RegisteredFolder>();
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  // As mkdtemp, but in the base folder opened once, whatever its path leads to by now.
  constexpr int kAttempts = 100;
  for (int attempt = 0;; ++attempt) {
    folder->name = RandomName(prefix);
    if (mkdirat(base, folder->name.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt + 1 == kAttempts) {
      throw std::runtime_error("cannot make a temporary folder in " + basePath.string() + ": " + std::strerror(errno));
    }
  }
  folder->base = base;
  folder->path = (basePath / folder->name).string();
  folder->descriptor = openat(base, folder->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status {};
  if (folder->descriptor < 0 || fstat(folder->descriptor, &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != geteuid() || (status.st_mode & 07777) != 0700) {
    const int error = errno;
    if (folder->descriptor >= 0) {
      RemoveFolder(*folder);
    } else {
      unlinkat(base, folder->name.c_str(), AT_REMOVEDIR);
    }
    throw std::runtime_error("the temporary folder " + folder->path + " is not the private folder made" +
                             (folder->descriptor < 0 ? std::string(": ") + std::strerror(error) : ""));
  }
  for (const std::string& name : names) folder->entries.push_back(name);
  folder->extractedDocuments = extractedDocuments;
  RegisteredFolder& made = *folder;
  const std::string name = made.name;
  try {
    registry.folders.emplace(&made, std::move(folder));
  } catch (...) {
    unlinkat(base, name.c_str(), AT_REMOVEDIR);  // empty yet
    throw;
  }
  return made;
}

void TemporaryFolders::Remove(RegisteredFolder& folder) noexcept {
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  const auto found = registry.folders.find(&folder);
  if (found == registry.folders.end()) return;
  {
    const std::lock_guard names(folder.names);
    RemoveFolder(folder);
  }
  registry.folders.erase(found);
}

void TemporaryFolders::Forget(RegisteredFolder& folder) noexcept {
  FolderRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  registry.folders.erase(&folder);
}
