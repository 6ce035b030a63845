// The parse that a released document leaves for the next open: taken again only for the same path and
// type and the very same bytes, handed out once, bounded, and safe when threads open at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dimap/dimap_testing.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Parses and reuses between construction and each look.
class ParseCounts {
 public:
  ParseCounts() : parsed_(zkdimap_test_DocumentsParsed()), reused_(zkdimap_test_KeptParsesReused()) {}
  int64_t Parsed() const { return zkdimap_test_DocumentsParsed() - parsed_; }
  int64_t Reused() const { return zkdimap_test_KeptParsesReused() - reused_; }

 private:
  int64_t parsed_;
  int64_t reused_;
};

class DocumentCache : public testing::Test {
 protected:
  void SetUp() override { zkdimap_test_ReleaseKeptParses(); }
  void TearDown() override { zkdimap_test_ReleaseKeptParses(); }
  TempFolder folder_;
};

int32_t Columns(const fs::path& path) {
  const auto document = OpenAs(path, L"PHR_SENSOR");
  return document ? document->RasterDimensionsGet().NColsGet() : -1;
}

TEST_F(DocumentCache, TheNextOpenOfTheSameBytesTakesTheParseAgain) {
  const fs::path path = folder_.Write("scene.xml", PhrFixture());
  const ParseCounts counts;
  EXPECT_EQ(Columns(path), 640);
  EXPECT_EQ(Columns(path), 640);
  EXPECT_EQ(counts.Parsed(), 1);
  EXPECT_EQ(counts.Reused(), 1);
  // The reused parse was handed out once and released with its document: the third open parses.
  EXPECT_EQ(Columns(path), 640);
  EXPECT_EQ(counts.Parsed(), 2);
}

// Whatever changed in the file, one byte in place, bytes added or bytes cut, it is parsed again and
// its new content is what the document gives.
TEST_F(DocumentCache, AFileWhoseBytesChangedIsParsedAgain) {
  const std::string original = PhrFixture();
  struct Change {
    const char* what;
    std::string text;
    int32_t columns;
  };
  const std::vector<Change> changes = {
      {"one byte in place", Replaced(original, "<NCOLS>640</NCOLS>", "<NCOLS>641</NCOLS>"), 641},
      {"bytes added", Replaced(original, "<NCOLS>640</NCOLS>", "<NCOLS>64000</NCOLS>"), 64000},
      {"a blank added at the end", original + "\n", 640},
      {"bytes cut", Replaced(original, "<NCOLS>640</NCOLS>", "<NCOLS>6</NCOLS>"), 6},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const fs::path path = folder_.Write("scene.xml", original);
    EXPECT_EQ(Columns(path), 640);
    folder_.Write("scene.xml", change.text);
    const ParseCounts counts;
    EXPECT_EQ(Columns(path), change.columns);
    EXPECT_EQ(counts.Parsed(), 1);
    EXPECT_EQ(counts.Reused(), 0);
  }
}

TEST_F(DocumentCache, AnotherTypeOrAnotherPathIsNotServedFromTheParse) {
  const fs::path phr = folder_.Write("phr.xml", PhrFixture());
  const fs::path copy = folder_.Write("copy.xml", PhrFixture());
  EXPECT_EQ(Columns(phr), 640);
  const ParseCounts counts;
  // The same bytes asked for as the other profile: parsed, and refused as before.
  EXPECT_EQ(OpenAs(phr, L"PNEO_SENSOR"), nullptr);
  // The same bytes under another name: parsed on their own.
  EXPECT_EQ(Columns(copy), 640);
  EXPECT_EQ(counts.Parsed(), 2);
  EXPECT_EQ(counts.Reused(), 0);
  // The parse of phr.xml as PHR_SENSOR is still there for it.
  EXPECT_EQ(Columns(phr), 640);
  EXPECT_EQ(counts.Reused(), 1);
}

// Two live documents never share a parse: while one holds the kept parse, another open parses.
TEST_F(DocumentCache, AKeptParseIsHandedOutOnce) {
  const fs::path path = folder_.Write("scene.xml", PhrFixture());
  EXPECT_EQ(Columns(path), 640);
  const ParseCounts counts;
  auto first = OpenAs(path, L"PHR_SENSOR");
  auto second = OpenAs(path, L"PHR_SENSOR");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(counts.Reused(), 1);
  EXPECT_EQ(counts.Parsed(), 1);
  EXPECT_EQ(first->RasterDimensionsGet().NColsGet(), 640);
  EXPECT_EQ(second->RasterDimensionsGet().NColsGet(), 640);
  first.reset();   // the reused one: released for good
  second.reset();  // parsed by its own open: kept
  EXPECT_EQ(Columns(path), 640);
  EXPECT_EQ(counts.Reused(), 2);
  EXPECT_EQ(counts.Parsed(), 1);
}

// At most four parses are kept; the oldest go first.
TEST_F(DocumentCache, KeepsAFewParsesTheOldestGoingFirst) {
  std::vector<fs::path> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(folder_.Write("scene" + std::to_string(i) + ".xml", PhrFixture()));
    EXPECT_EQ(Columns(paths.back()), 640);
  }
  const ParseCounts counts;
  for (int i = 5; i >= 0; --i) EXPECT_EQ(Columns(paths[static_cast<std::size_t>(i)]), 640);
  EXPECT_EQ(counts.Reused(), 4);
  EXPECT_EQ(counts.Parsed(), 2);
}

// Threads opening the same files and files of their own at once: every document gives its own file's
// content, and every open either parsed or took a kept parse.
TEST_F(DocumentCache, ThreadsOpeningAtOnceEachGetTheirFilesContent) {
  const fs::path shared = folder_.Write("shared.xml", PhrFixture());
  constexpr int kThreads = 8;
  constexpr int kRounds = 30;
  std::vector<fs::path> own;
  for (int t = 0; t < kThreads; ++t) {
    const std::string columns = std::to_string(700 + t);
    own.push_back(folder_.Write("own" + std::to_string(t) + ".xml",
                                Replaced(PhrFixture(), "<NCOLS>640</NCOLS>", "<NCOLS>" + columns + "</NCOLS>")));
  }
  const ParseCounts counts;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (Columns(shared) != 640) ++wrong;
        if (Columns(own[static_cast<std::size_t>(t)]) != 700 + t) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(counts.Parsed() + counts.Reused(), 2 * kThreads * kRounds);
  EXPECT_GT(counts.Reused(), 0);
}

}  // namespace
