// The text viewer: shows a text file without ever going through a shell, so no file name can
// change what runs. On a terminal with $PAGER set, the pager is started with the name as one
// argument; otherwise (or when the pager cannot start) the file is copied to standard output.
// Only a regular file is shown: it is opened without waiting (a FIFO would block the open until a
// writer comes) and its descriptor's status is checked before anything is read.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// and the file name. Out: true when the pager ran and ended normally.
bool RunPager(const std::string& pager, const std::string& fileName) {
  std::vector<std::string> words;
  std::istringstream split(pager);
  for (std::string word; split >> word;) words.push_back(word);
  if (words.empty()) return false;
  words.push_back(fileName);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In: a file name. Out: the regular file of that name open for reading, or null with a report in *err.
std::unique_ptr<std::FILE, FileCloser> OpenRegularFile(const std::string& fileName, ErrorReport** err) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Cannot open the file to show.");
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    zktoolkit::Report(err, kFunction, __LINE__, u"The file to show is not a regular file.");
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    zktoolkit::Report(err, kFunction, __LINE__, u"Cannot open the file to show.");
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
    if (RunPager(pager, fileName)) return 1;
  }
  if (!CopyToStdout(file.get())) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Cannot read the file to show.");
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" int32_t zkqvw_LpView(const ZkChar* fileName, int32_t, ErrorReport** err) {
  if (fileName == nullptr) {
    zktoolkit::Report(err, kFunction, __LINE__, u"No file to show.");
    return 0;
  }
  try {
    const std::optional<std::string> name = zktxt::FileNameFromHostText(fileName);
    if (!name) {
      zktoolkit::Report(err, kFunction, __LINE__, u"Cannot open the file to show: no file has such a name.");
      return 0;
    }
    if (Sink().Deliver(name->c_str())) return 1;
    return Show(*name, err);
  } catch (const std::bad_alloc&) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to show a file.");
    return 0;
  }
}

extern "C" void zkqvw_test_SetViewSink(ZkLineSink sink, void* context) { Sink().Set(sink, context); }
