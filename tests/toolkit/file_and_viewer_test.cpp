// The file test and the text viewer, on files made in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"
#include "tests/toolkit/report_slot.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public testing::Test {
 protected:
  static std::u16string Host(const fs::path& path) { return zktxt::Utf8ToUtf16(path.string()); }

  const TempFolder folder_;
  const fs::path dir_ = folder_.Path();
};

TEST_F(FilesTest, FileExistsOnlyForRegularFilesFollowingLinks) {
  const fs::path file = folder_.Write("DIM_PHR1A_\xC3\xA9t\xC3\xA9.XML", "<Dimap_Document/>");
  fs::create_directory(dir_ / "folder.xml");
  fs::create_symlink(file, dir_ / "link.xml");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling.xml");
  struct Case {
    fs::path path;
    int32_t exists;
  };
  const Case cases[] = {{file, 1},
                        {dir_ / "link.xml", 1},
                        {dir_ / "folder.xml", 0},
                        {dir_ / "dangling.xml", 0},
                        {dir_ / "missing.xml", 0},
                        {dir_ / ("DIM_PHR1A_\xC3\xA9t\xC3\xA9.XML/x"), 0}};
  for (const Case& c : cases) {
    ReportSlot slot;
    EXPECT_EQ(zkfio_FileExists(Host(c.path).c_str(), slot.Slot()), c.exists) << c.path;
  }
  EXPECT_EQ(zkfio_FileExists(u"", nullptr), 0);
  EXPECT_EQ(zkfio_FileExists(nullptr, nullptr), 0);
}

void CollectName(const char* name, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); }

// A folder named in Latin-1 is no UTF-8: its name reaches the file test and the viewer whole only as
// file-name host text, whose lone surrogates give its bytes back.
TEST_F(FilesTest, FileNamesThatAreNotUtf8AreFoundByteForByte) {
  const fs::path folder = dir_ / "caf\xE9";
  fs::create_directory(folder);
  const fs::path file = folder / "scene.xml";
  std::ofstream(file, std::ios::binary) << "content";
  const std::u16string name = zktxt::FileNameToHostText(file.native());
  EXPECT_EQ(zkfio_FileExists(name.c_str(), nullptr), 1);
  // Ordinary host text holds U+FFFD for the byte, and so names another file.
  EXPECT_EQ(zkfio_FileExists(zktxt::Utf8ToUtf16(file.native()).c_str(), nullptr), 0);

  std::vector<std::string> shown;
  zkqvw_test_SetViewSink(CollectName, &shown);
  EXPECT_EQ(zkqvw_LpView(name.c_str(), 0, nullptr), 1);
  zkqvw_test_SetViewSink(nullptr, nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{file.native()});
  testing::internal::CaptureStdout();
  ReportSlot slot;
  EXPECT_EQ(zkqvw_LpView(name.c_str(), 0, slot.Slot()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "content");
  EXPECT_EQ(slot.report, nullptr);
}

// A lone surrogate that stands for no byte: no file has the name, and none is looked for.
TEST_F(FilesTest, TextThatNamesNoFileIsNoFile) {
  const fs::path standIn = folder_.Write("x\xEF\xBF\xBD.xml", "content");  // what a U+FFFD in the name would find
  const std::u16string name = Host(dir_) + u"/x\xD800.xml";
  EXPECT_EQ(zkfio_FileExists(name.c_str(), nullptr), 0);
  ReportSlot slot;
  EXPECT_EQ(zkqvw_LpView(name.c_str(), 0, slot.Slot()), 0);
  EXPECT_EQ(slot.Message(), "Cannot open the file to show: no file has such a name.");
  EXPECT_TRUE(fs::exists(standIn));
}

TEST_F(FilesTest, ViewSinkReceivesTheNameInstead) {
  std::vector<std::string> shown;
  zkqvw_test_SetViewSink(CollectName, &shown);
  ReportSlot slot;
  EXPECT_EQ(zkqvw_LpView(u"/data/DIM_\u00E9.XML", 0, slot.Slot()), 1);
  zkqvw_test_SetViewSink(nullptr, nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"/data/DIM_\xC3\xA9.XML"});
  EXPECT_EQ(slot.report, nullptr);
}

// Off a terminal the file is copied to standard output as it is, whatever its name holds.
TEST_F(FilesTest, ViewCopiesTheFileToStandardOutput) {
  const std::string content = "line 1\nline \xC3\xA9\n" + std::string(100000, 'x');
  const fs::path file = folder_.Write("$(touch pwned); `id` | x.xml", content);
  testing::internal::CaptureStdout();
  ReportSlot slot;
  const int32_t shown = zkqvw_LpView(Host(file).c_str(), 0, slot.Slot());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(slot.report, nullptr);
  EXPECT_EQ(out, content);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(FilesTest, ViewReportsFilesItCannotRead) {
  fs::create_directory(dir_ / "folder");
  for (const fs::path& path : {dir_ / "missing.xml", dir_ / "folder"}) {
    ReportSlot slot;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zkqvw_LpView(Host(path).c_str(), 0, slot.Slot()), 0) << path;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(slot.report, nullptr) << path;
  }
  // A FIFO without a writer would block an open that waits, and a read after it, forever.
  const fs::path fifo = dir_ / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::optional<std::string> outcome = InChildWithin(kCallDeadline, [&] {
    ReportSlot slot;
    const int32_t shown = zkqvw_LpView(Host(fifo).c_str(), 0, slot.Slot());
    return std::to_string(shown) + " " + slot.Message();
  });
  ASSERT_TRUE(outcome.has_value()) << "the viewer did not return";
  EXPECT_EQ(*outcome, "0 The file to show is not a regular file.");
  ReportSlot slot;
  EXPECT_EQ(zkqvw_LpView(nullptr, 0, slot.Slot()), 0);
  EXPECT_EQ(slot.Message(), "No file to show.");
}

// In: the $PAGER to set, a file. Out: what zkqvw_LpView gave and reported with standard output on a
// pseudo-terminal, and what zkqvw_TakeViewOutcome then told.
struct PagedView {
  int32_t shown = -1;
  std::string message;
  int32_t outcome = -1;
  std::string outcomeMessage;
};
PagedView ViewOnTerminal(const std::string& pagerCommand, const std::u16string& file) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  char name[128];
  EXPECT_EQ(ptsname_r(master, name, sizeof name), 0);
  const int terminal = open(name, O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  const char* oldPager = std::getenv("PAGER");
  const std::string savedPager = oldPager == nullptr ? "" : oldPager;
  setenv("PAGER", pagerCommand.c_str(), 1);
  std::fflush(stdout);
  const int savedStdout = dup(STDOUT_FILENO);
  dup2(terminal, STDOUT_FILENO);
  PagedView view;
  {
    ReportSlot slot;
    view.shown = zkqvw_LpView(file.c_str(), 0, slot.Slot());
    view.message = slot.Message();
  }
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  close(terminal);
  close(master);
  if (oldPager == nullptr) {
    unsetenv("PAGER");
  } else {
    setenv("PAGER", savedPager.c_str(), 1);
  }
  ReportSlot outcome;
  view.outcome = zkqvw_TakeViewOutcome(outcome.Slot());
  view.outcomeMessage = outcome.Message();
  return view;
}

// On a terminal, $PAGER is started directly, with its own words, and reads the file open on its
// standard input: no name reaches it, which could mean nothing in its process or lead elsewhere
// by the time it opens it. A pager that cannot start or that fails makes the viewer fail, and says
// so, also to the host's query; the file is not copied to the terminal instead.
TEST_F(FilesTest, ViewStartsThePagerWithTheFileOnItsInput) {
  const fs::path record = dir_ / "received";
  const fs::path reading =
      folder_.Write("pager", "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"; cat; } > \"" + record.string() + "\"\n");
  const fs::path failing = folder_.Write("failing", "#!/bin/sh\nexit 3\n");
  const fs::path killed = folder_.Write("killed", "#!/bin/sh\nkill -9 $$\n");
  for (const fs::path& pager : {reading, failing, killed}) fs::permissions(pager, fs::perms::owner_all);
  const std::string content = "line 1\n" + std::string(100000, 'x') + "\n";
  const fs::path file = folder_.Write("scene; rm -rf x $(id).xml", content);
  const struct {
    std::string pager;
    std::string message;  // "" when shown
  } cases[] = {
      {reading.string() + " -opt", ""},
      {failing.string(), "Cannot show the file: the pager " + failing.string() + " ended with status 3."},
      {killed.string(), "Cannot show the file: the pager " + killed.string() + " was ended by signal 9."},
      {(dir_ / "missing").string() + " -R",
       "Cannot show the file: cannot start the pager " + (dir_ / "missing").string() + ": No such file or directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pager);
    fs::remove(record);
    const PagedView view = ViewOnTerminal(c.pager, Host(file));
    EXPECT_EQ(view.shown, c.message.empty() ? 1 : 0);
    EXPECT_EQ(view.message, c.message);
    EXPECT_EQ(view.outcome, view.shown);
    EXPECT_EQ(view.outcomeMessage, c.message);
  }
  // The reading pager got its own words, and the file whole.
  fs::remove(record);
  ASSERT_EQ(ViewOnTerminal(reading.string() + " -opt", Host(file)).shown, 1);
  EXPECT_EQ(ReadBytes(record), "1\n-opt\n" + content);
  // Asked again, or with no view since: nothing to tell.
  EXPECT_EQ(zkqvw_TakeViewOutcome(nullptr), -1);
}

// Off a terminal too, the host hears what the viewer came to.
TEST_F(FilesTest, ViewOutcomeOffATerminal) {
  const fs::path file = folder_.Write("scene.xml", "content");
  testing::internal::CaptureStdout();
  EXPECT_EQ(zkqvw_LpView(Host(file).c_str(), 0, nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "content");
  EXPECT_EQ(zkqvw_TakeViewOutcome(nullptr), 1);
  EXPECT_EQ(zkqvw_LpView(Host(dir_ / "missing.xml").c_str(), 0, nullptr), 0);
  ReportSlot slot;
  EXPECT_EQ(zkqvw_TakeViewOutcome(slot.Slot()), 0);
  EXPECT_EQ(slot.Message(), "Cannot open the file to show.");
  EXPECT_EQ(zkqvw_TakeViewOutcome(slot.Slot()), -1);
}

}  // namespace
