// An interrupted pleiades-host ends with 128 plus the signal's number, also while a call blocks (here
// a write to a full pipe that nobody reads), and leaves no temporary folder behind; so does a closed
// pipe on its output (141, as SIGPIPE), whatever the number of jobs. A line under way when the
// request comes goes out whole, and nothing of the next.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// The sample Pleiades document grown past what a pipe holds, by a comment after its declaration.
std::filesystem::path WriteLargeDocument(const TempFolder& folder) {
  const std::string sample = ReadBytes(SampleDocument("phr"));
  const size_t declarationEnd = sample.find("?>") + 2;
  const std::string large =
      sample.substr(0, declarationEnd) + "\n<!--" + std::string(400000, 'x') + "-->" + sample.substr(declarationEnd);
  return folder.Write("DIM_LARGE.XML", large);
}

// In: a document, how many names. Out: that many hard links to it beside it, each a scene of its own
// (a name given twice is one scene).
std::vector<std::string> NamesOf(const std::filesystem::path& document, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path name = document.parent_path() / ("DIM_LARGE_" + std::to_string(i) + ".XML");
    std::filesystem::create_hard_link(document, name);
    names.push_back(name.string());
  }
  return names;
}

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(HostInterruption, BlockedInTheViewerWithItsFolderMade) {
  const TempFolder documents;
  const std::filesystem::path large = WriteLargeDocument(documents);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const TempFolder temporary;
    BlockedHost host({"view", "--dimap", large.string()}, {"TMPDIR=" + temporary.Path().string(), "PAGER="});
    // The viewer runs once the program says what it shows; the presented folder is in TMPDIR then.
    ASSERT_TRUE(WaitFor([&] { return host.Err().find("showing") != std::string::npos; })) << host.Err();
    std::this_thread::sleep_for(200ms);  // the viewer fills the pipe and blocks
    EXPECT_FALSE(std::filesystem::is_empty(temporary.Path()));
    ASSERT_EQ(host.Wait(0ms), -1) << "the program ended on its own: the pipe did not block it";
    host.Signal(signal);
    EXPECT_EQ(host.Wait(10s), 128 + signal) << host.Err();
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
  }
}

TEST(HostInterruption, BlockedWritingJsonLines) {
  const TempFolder documents;
  const std::filesystem::path large = WriteLargeDocument(documents);
  const TempFolder temporary;
  std::vector<std::string> arguments = {"info", "--json", "--dimap", "--jobs", "2"};
  for (const std::string& name : NamesOf(large, 40)) arguments.push_back(name);
  BlockedHost host(arguments, {"TMPDIR=" + temporary.Path().string()});
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(host.Wait(0ms), -1) << "the program ended on its own: the pipe did not block it\n" << host.Err();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(10s), 130) << host.Err();
  EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
}

// A slow reader: the request comes while a JSON line (some 58 KB) is half written to a pipe that
// holds one page, the program blocked on it; the reader then reads on, a few bytes at a time. What
// arrived is whole lines: the one under way, and nothing of the next.
TEST(HostInterruption, LineUnderWayGoesOutWhole) {
  const TempFolder documents;
  std::vector<std::string> arguments = {"info", "--json", "--dimap", "--jobs", "1"};
  for (int i = 0; i < 4; ++i) {
    arguments.push_back(documents.Copy(SampleDocument("phr"), "DIM_" + std::to_string(i) + ".XML").string());
  }
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const TempFolder temporary;
    BlockedHost host(arguments, {"TMPDIR=" + temporary.Path().string()}, 4096);
    const std::string first = host.ReadLine();
    ASSERT_FALSE(first.empty()) << host.Err();
    // The second line is in the pipe, and the program waits for room to write the rest of it.
    ASSERT_TRUE(WaitFor([&] { return host.Pending() > 0 && host.Sleeping(); })) << host.Err();
    host.Signal(signal);
    const std::string out = first + host.ReadToEnd(7);
    EXPECT_EQ(host.Wait(10s), 128 + signal) << host.Err();
    ASSERT_GE(out.size(), first.size() + 4096);  // the seam held: the second line was under way
    EXPECT_EQ(out.back(), '\n') << "a torn line of " << out.size() - out.rfind('\n') - 1 << " bytes at the end";
    const std::vector<nlohmann::json> lines = JsonLines(out.substr(0, out.rfind('\n') + 1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].at("path"), arguments[6]);
    EXPECT_EQ(lines[1].at("status"), "loaded");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
  }
}

// The same of locate's answers to a long list: what arrived ends at a line's end, each line whole.
TEST(HostInterruption, LocateAnswersGoOutWhole) {
  const TempFolder folder;
  std::string list;
  for (int i = 0; i < 20000; ++i) list += std::to_string(1 + i % 11999) + "," + std::to_string(1 + i % 9999) + "\n";
  const std::string points = folder.Write("points.csv", list).string();
  const TempFolder temporary;
  BlockedHost host({"locate", SampleImage("phr").string(), "--points", points}, {"TMPDIR=" + temporary.Path().string()},
                   4096);
  const std::string first = host.ReadLine();
  ASSERT_FALSE(first.empty()) << host.Err();
  ASSERT_TRUE(WaitFor([&] { return host.Pending() > 0 && host.Sleeping(); })) << host.Err();
  host.Signal(SIGTERM);
  const std::string out = first + host.ReadToEnd(7);
  EXPECT_EQ(host.Wait(10s), 128 + SIGTERM) << host.Err();
  ASSERT_GT(out.size(), first.size() + 4096);
  EXPECT_EQ(out.back(), '\n') << "a torn line of " << out.size() - out.rfind('\n') - 1 << " bytes at the end";
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
}

TEST(HostInterruption, ClosedPipeEndsWithEveryFolderRemoved) {
  const TempFolder documents;
  const std::vector<std::string> names = NamesOf(WriteLargeDocument(documents), 200);
  const std::vector<std::vector<std::string>> runs = {
      {"info", "--json", "--dimap", "--jobs", "4"},
      {"info", "--dimap", "--jobs", "1"},
      {"check", "-v", "--dimap", "-j", "2"},
  };
  for (std::vector<std::string> arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments.back());
    arguments.insert(arguments.end(), names.begin(), names.end());
    const TempFolder temporary;
    BlockedHost host(arguments, {"TMPDIR=" + temporary.Path().string()});
    EXPECT_FALSE(host.ReadLineAndClose().empty());
    EXPECT_EQ(host.Wait(10s), 141) << host.Err();
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    EXPECT_EQ(host.Err().find("pleiades-host-"), std::string::npos) << host.Err();
  }
}

}  // namespace
