// Where pleiades-host makes its private folders: never in a base folder that another user could
// change, nor through another user's link (it takes /tmp instead and says so), and what runs now gone
// left there is swept at start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The start time /proc gives for this process (field 22 of its stat line).
std::string OwnStartTime() {
  // The command name in field 2 stands in parentheses and may itself hold spaces or a ')', so the
  // line is cut at the last ')'. Skipping two characters lands on field 3, and the loop's twenty
  // reads, 3 to 22, leave field 22 in the string.
  std::ifstream file("/proc/self/stat");
  std::string line;
  std::getline(file, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field;
}

TEST(HostTemporaryFolders, FoldersOfGoneRunsAreSweptAtStart) {
  // A child that has exited and been waited for gives a process number that was real but now
  // belongs to no running process. _exit keeps the child from running the test program's exit
  // handlers or flushing its copied buffers.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  const TempFolder temporary;
  const fs::path gone = temporary.Path() / ("pleiades-host-" + std::to_string(child) + "-12345-Xy7abc");
  // This folder carries the test's own process number and true start time, and the test outlives
  // the host's run, so its owner counts as running.
  const fs::path running =
      temporary.Path() / ("pleiades-host-" + std::to_string(getpid()) + "-" + OwnStartTime() + "-Xy7abc");
  for (const fs::path& folder : {gone, running}) {
    fs::create_directory(folder);
    // Set apart from the creation, so that the umask has no say in the mode.
    chmod(folder.c_str(), 0700);
    // With a link and a file inside, the folder is not empty, so a plain rmdir would not remove
    // it.
    fs::create_symlink(SampleDocument("phr"), folder / "scene.xml");
    std::ofstream(folder / "scene.tif").flush();
  }
  const HostRun run = RunHost({"check", SampleImage("phr").string()}, {"TMPDIR=" + temporary.Path().string()});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(running / "scene.xml"));
}

TEST(HostTemporaryFolders, BaseFolderOthersMayChangeIsRefused) {
  const TempFolder documents;
  // The padding goes in after the XML declaration, since nothing may come before that in a
  // document.
  const std::string sample = ReadBytes(SampleDocument("phr"));
  const size_t declarationEnd = sample.find("?>") + 2;
  const fs::path large =
      documents.Write("DIM_LARGE.XML", sample.substr(0, declarationEnd) + "\n<!--" + std::string(400000, 'x') + "-->" +
                                           sample.substr(declarationEnd));
  const TempFolder open;
  // 0777 leaves the sticky bit unset, which the expected note names as part of the reason.
  chmod(open.Path().c_str(), 0777);
  const std::string note = "pleiades-host: not using TMPDIR: " + open.Path().string() +
                           " is writable by others and not sticky; using /tmp\n";

  BlockedHost host({"view", "--dimap", large.string()}, {"TMPDIR=" + open.Path().string(), "PAGER="});
  // The document is presented once the program says what it shows.
  for (int i = 0; i < 3000 && !Contains(host.Err(), "showing"); ++i) std::this_thread::sleep_for(10ms);
  // The loop also ends after 3000 waits of 10 ms, about 30 seconds, so the text is checked again
  // here.
  ASSERT_TRUE(Contains(host.Err(), "showing")) << host.Err();
  // Looked at while the host still runs, before any cleaning up at its end could hide a folder
  // made here.
  EXPECT_TRUE(fs::is_empty(open.Path()));
  EXPECT_TRUE(Contains(host.Err(), note)) << host.Err();
  host.Signal(SIGINT);
  // 128 plus 2, the number of SIGINT.
  EXPECT_EQ(host.Wait(30s), 130) << host.Err();

  const HostRun info = RunHost({"info", "--dimap", "--json", large.string()}, {"TMPDIR=" + open.Path().string()});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
  // Compared whole: the note must be all that info writes to its error stream.
  EXPECT_EQ(info.err, note);
  EXPECT_EQ(JsonLines(info.out).at(0).at("status"), "loaded");
}

TEST(HostTemporaryFolders, ATmpdirThroughALinkOfAnotherUserIsRefused) {
  const TempFolder temporary;
  const fs::path own = temporary.Path() / "own";
  fs::create_directory(own);
  ASSERT_EQ(chmod(own.c_str(), 0700), 0);
  // Through a link of this user: the folders go in the folder it leads to, and go at the end.
  const fs::path ownLink = temporary.Path() / "own-link";
  fs::create_directory_symlink(own, ownLink);
  const std::vector<std::string> info = {"info", "--json", SampleImage("phr").string()};
  const HostRun through = RunHost(info, {"TMPDIR=" + ownLink.string()});
  EXPECT_EQ(through.exitStatus, 0) << through.err;
  EXPECT_EQ(through.err, "");
  EXPECT_EQ(JsonLines(through.out).at(0).at("status"), "loaded");
  // An empty folder alone would not tell use from refusal; the empty error stream above rules out
  // the note of a refusal.
  EXPECT_TRUE(fs::is_empty(own));

  // The checks above have already run for every user; only the rest is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a link that belongs to another user";
  const fs::path theirs = temporary.Path() / "their-link";
  fs::create_directory_symlink(own, theirs);
  // lchown changes the link itself, where chown would follow it and give away the folder. The
  // target stays the same as in the first run, so only the link's owner differs.
  ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
  const HostRun refused = RunHost(info, {"TMPDIR=" + theirs.string()});
  EXPECT_EQ(refused.exitStatus, 0) << refused.err;
  EXPECT_EQ(refused.err,
            "pleiades-host: not using TMPDIR: " + theirs.string() + " is a link of another user; using /tmp\n");
  EXPECT_EQ(JsonLines(refused.out).at(0).at("status"), "loaded");
  EXPECT_TRUE(fs::is_empty(own));
}

}  // namespace
