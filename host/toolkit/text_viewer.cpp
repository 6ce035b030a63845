// The text viewer: shows a text file without ever going through a shell, so no file name can
// change what runs. On a terminal with $PAGER set, the pager is started with the name as one
// argument; otherwise (or when the pager cannot start) the file is copied to standard output.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/line_sink.h"
#include "host/toolkit/toolkit_report.h"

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

// In: a UTF-8 file name. Out: 1 when it was shown, else 0 with a report in *err.
int32_t Show(const std::string& fileName, ErrorReport** err) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Cannot open the file to show.");
    return 0;
  }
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
    const std::string name = zktxt::ToUtf8(fileName);
    if (Sink().Deliver(name.c_str())) return 1;
    return Show(name, err);
  } catch (const std::bad_alloc&) {
    zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to show a file.");
    return 0;
  }
}

extern "C" void zkqvw_test_SetViewSink(ZkLineSink sink, void* context) { Sink().Set(sink, context); }
