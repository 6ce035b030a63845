// The text viewer: shows a text file without ever going through a shell, so no file name can
// change what runs. On a terminal with $PAGER set, the pager is started with the file open on its
// standard input, as pagers are fed; otherwise the file is copied to standard output. A pager that
// cannot start, or that ends in failure, is a failure of the viewer, reported (the file is not
// copied out instead). Only a regular file is shown: it is opened without waiting (a FIFO would
// block the open until a writer comes) and its descriptor's status is checked before anything is
// read; the pager reads that very descriptor, never a name, which may mean nothing in its process
// (a link to /proc/self/fd/N) or lead elsewhere by the time it opens it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/line_sink.h"
#include "host/toolkit/toolkit_report.h"
#include "host/toolkit/toolkit_testing.h"

extern char** environ;

namespace {

const ZkChar kFunction[] = u"LpView";

zktoolkit::LineSinkSlot& Sink() {
  static zktoolkit::LineSinkSlot sink;
  return sink;
}

// What the last zkqvw_LpView of this thread came to (zkqvw_TakeViewOutcome).
struct ViewOutcome {
  int32_t shown = -1;  // -1: no call since the last query
  int32_t line = 0;
  std::u16string message;
};
thread_local ViewOutcome lastOutcome;

// Out: 0, with the failure in *err and kept for zkqvw_TakeViewOutcome.
int32_t Failed(ErrorReport** err, int32_t line, const std::u16string& message) {
  lastOutcome.shown = 0;
  lastOutcome.line = line;
  lastOutcome.message = message;
  zktoolkit::Report(err, kFunction, line, message.c_str());
  return 0;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// In: an open file. Out: true when all of it was copied to standard output.
bool CopyToStdout(std::FILE* file) {
  std::array<char, 65536> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    if (std::fwrite(chunk.data(), 1, got, stdout) != got) return false;
  }
  return std::ferror(file) == 0 && std::fflush(stdout) == 0;
}

// In: the pager command ($PAGER, words split at blanks; the pager's own options are the user's)
// and the descriptor of the file to show. Out: "" when the pager ran and ended well, else why not.
std::string RunPager(const std::string& pager, int descriptor) {
  std::vector<std::string> words;
  std::istringstream split(pager);
  for (std::string word; split >> word;) words.push_back(word);
  if (words.empty()) return "PAGER names no program";
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return "cannot start the pager " + words[0];
  posix_spawn_file_actions_adddup2(&actions, descriptor, STDIN_FILENO);
  pid_t child = 0;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return "cannot start the pager " + words[0] + ": " + std::strerror(started);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return "lost the pager " + words[0] + ": " + std::strerror(errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFSIGNALED(status)) return "the pager " + words[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
  return "the pager " + words[0] + " ended with status " + std::to_string(WEXITSTATUS(status));
}

// In: a file name. Out: the regular file of that name open for reading, or null with a report in *err.
std::unique_ptr<std::FILE, FileCloser> OpenRegularFile(const std::string& fileName, ErrorReport** err) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Failed(err, __LINE__, u"Cannot open the file to show.");
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    Failed(err, __LINE__, u"The file to show is not a regular file.");
    return nullptr;
  }
  // A regular file: reads never wait, and the pager gets an ordinary descriptor.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    Failed(err, __LINE__, u"Cannot open the file to show.");
  }
  return file;
}

// In: a file name. Out: 1 when it was shown, else 0 with a report in *err.
int32_t Show(const std::string& fileName, ErrorReport** err) {
  const std::unique_ptr<std::FILE, FileCloser> file = OpenRegularFile(fileName, err);
  if (!file) return 0;
  const char* pager = std::getenv("PAGER");
  if (isatty(STDOUT_FILENO) == 1 && pager != nullptr && *pager != 0) {
    std::fflush(stdout);
    const std::string failure = RunPager(pager, ::fileno(file.get()));
    if (!failure.empty()) return Failed(err, __LINE__, zktxt::Utf8ToUtf16("Cannot show the file: " + failure + "."));
  } else if (!CopyToStdout(file.get())) {
    return Failed(err, __LINE__, u"Cannot read the file to show.");
  }
  lastOutcome = {1, 0, {}};
  return 1;
}

}  // namespace

extern "C" int32_t zkqvw_LpView(const ZkChar* fileName, int32_t, ErrorReport** err) {
  try {
    if (fileName == nullptr) return Failed(err, __LINE__, u"No file to show.");
    const std::optional<std::string> name = zktxt::FileNameFromHostText(fileName);
    if (!name) return Failed(err, __LINE__, u"Cannot open the file to show: no file has such a name.");
    if (Sink().Deliver(name->c_str())) {
      lastOutcome = {1, 0, {}};
      return 1;
    }
    return Show(*name, err);
  } catch (const std::bad_alloc&) {
    lastOutcome = {0, __LINE__, {}};  // no message kept: the query gives this one
    zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to show a file.");
    return 0;
  }
}

extern "C" int32_t zkqvw_TakeViewOutcome(ErrorReport** err) {
  const int32_t shown = lastOutcome.shown;
  if (shown == 0 && err != nullptr) {
    const ZkChar* message =
        lastOutcome.message.empty() ? u"Not enough memory to show a file." : lastOutcome.message.c_str();
    *err = zkerr_CreateErrorReport(kFunction, lastOutcome.line, 2, nullptr, message, nullptr);
  }
  lastOutcome = {};
  return shown;
}

extern "C" void zkqvw_test_SetViewSink(ZkLineSink sink, void* context) { Sink().Set(sink, context); }
