// The parse that a released document leaves for the next open: taken again only for the same path and
// type and the very same bytes, handed out once, bounded, and safe when threads open at once.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dimap/dimap_testing.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLEIADES_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLEIADES_SANITIZER_HEAP 1
#endif

#ifdef PLEIADES_SANITIZER_HEAP
// The sanitizer runtime's count of the bytes its allocator has handed out and not taken back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// The columns of the document at path opened as the plug-in opens it: a root node, then the factory
// for the profile it read, on the same thread.
int32_t ColumnsThroughTheRoot(const fs::path& path) {
  DimapRootNode root;
  root.Initialize(path.wstring());
  const auto document = OpenAs(path, root.GetProfileName());
  return document ? document->RasterDimensionsGet().NColsGet() : -1;
}

// The library tells a file unchanged by its identity even when it has just been written: what the
// tests then change, they change so that the identity shows it.
class SettledAtOnce {
 public:
  SettledAtOnce() { zkdimap_test_SetSettledAfter(0); }
  ~SettledAtOnce() { zkdimap_test_SetSettledAfter(-1); }
  SettledAtOnce(const SettledAtOnce&) = delete;
  SettledAtOnce& operator=(const SettledAtOnce&) = delete;
};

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

// An unchanged file whose parse is kept is neither opened nor read again: the root node takes the kept
// parse after one look at the file's identity, and gives the profile read with it.
TEST_F(DocumentCache, AnUnchangedFileIsTakenAgainWithoutOpeningIt) {
  const SettledAtOnce settled;
  const fs::path path = folder_.Write("scene.xml", PhrFixture());
  EXPECT_EQ(ColumnsThroughTheRoot(path), 640);
  const ParseCounts counts;
  const int64_t opened = zkdimap_test_FilesOpened();
  DimapRootNode root;
  root.Initialize(path.wstring());
  EXPECT_EQ(root.GetProfileName(), L"PHR_SENSOR");
  const auto document = OpenAs(path, root.GetProfileName());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->RasterDimensionsGet().NColsGet(), 640);
  EXPECT_EQ(zkdimap_test_FilesOpened() - opened, 0);
  EXPECT_EQ(counts.Parsed(), 0);
  EXPECT_EQ(counts.Reused(), 1);
}

// Opened by the factory alone, an unchanged file is opened, and its kept parse taken by its identity.
TEST_F(DocumentCache, TheFactoryAloneTakesTheKeptParseOfAnUnchangedFile) {
  const SettledAtOnce settled;
  const fs::path path = folder_.Write("scene.xml", PhrFixture());
  EXPECT_EQ(Columns(path), 640);
  const ParseCounts counts;
  EXPECT_EQ(Columns(path), 640);
  EXPECT_EQ(counts.Parsed(), 0);
  EXPECT_EQ(counts.Reused(), 1);
  // Kept again, then rewritten with another size: the identity shows it.
  EXPECT_EQ(Columns(path), 640);
  folder_.Write("scene.xml", Replaced(PhrFixture(), "<NCOLS>640</NCOLS>", "<NCOLS>64000</NCOLS>"));
  EXPECT_EQ(Columns(path), 64000);
  EXPECT_EQ(counts.Parsed(), 2);
  EXPECT_EQ(counts.Reused(), 1);
}

// Every change the identity shows makes the next open read and parse the file: another file renamed
// over the name (same size), the file rewritten in place with another size or, later, with the same.
TEST_F(DocumentCache, AFileWhoseIdentityChangedIsReadAndParsedAgain) {
  const SettledAtOnce settled;
  const std::string original = PhrFixture();
  const std::string sameSize = Replaced(original, "<NCOLS>640</NCOLS>", "<NCOLS>641</NCOLS>");
  struct Change {
    const char* what;
    std::function<void(const fs::path&)> make;
    int32_t columns;
  };
  const std::vector<Change> changes = {
      {"another file renamed over it",
       [&](const fs::path& path) { fs::rename(folder_.Write("other.xml", sameSize), path); }, 641},
      {"rewritten in place, longer",
       [&](const fs::path&) {
         folder_.Write("scene.xml", Replaced(original, "<NCOLS>640</NCOLS>", "<NCOLS>64000</NCOLS>"));
       },
       64000},
      {"rewritten in place, the same size, a little later",
       [&](const fs::path&) {
         std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the file system's time step
         folder_.Write("scene.xml", sameSize);
       },
       641},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const fs::path path = folder_.Write("scene.xml", original);
    EXPECT_EQ(ColumnsThroughTheRoot(path), 640);
    change.make(path);
    const ParseCounts counts;
    EXPECT_EQ(ColumnsThroughTheRoot(path), change.columns);
    EXPECT_EQ(counts.Parsed(), 1);
    EXPECT_EQ(counts.Reused(), 0);
  }
}

// Bytes in use on the heap now: the allocator's own count under a sanitizer, else glibc's (the main
// arena's chunks in use and the blocks it mapped on their own).
std::size_t HeapInUse() {
#ifdef PLEIADES_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Kept parses are bounded by what they hold, not by their documents' size: a document of many small
// elements holds pugixml's nodes, many times its bytes. Four of them, each holding some 54 MiB, are not
// all kept, and what is kept is what the heap shows in use.
TEST_F(DocumentCache, KeptParsesAreBoundedByWhatTheyReallyHold) {
  std::string filler;
  for (int i = 0; i < (3 << 20) / 4; ++i) filler += "<a/>";
  const std::string text = Replaced(PhrFixture(), "</Dimap_Document>", filler + "</Dimap_Document>");
  std::vector<fs::path> paths;
  paths.reserve(4);
  for (int i = 0; i < 4; ++i) paths.push_back(folder_.Write("small" + std::to_string(i) + ".xml", text));
  filler.clear();
  filler.shrink_to_fit();
  const std::size_t before = HeapInUse();
  for (const fs::path& path : paths) EXPECT_EQ(Columns(path), 640);
  const std::size_t inUse = HeapInUse() - before;
  const auto kept = static_cast<std::size_t>(zkdimap_test_KeptMemory());
  constexpr std::size_t kBound = std::size_t{128} << 20;
  constexpr std::size_t kSlack = std::size_t{2} << 20;  // the heap's own rounding and bookkeeping
  EXPECT_LE(inUse, kBound + kSlack);
  EXPECT_LE(kept, kBound);
  EXPECT_GT(kept, std::size_t{40} << 20) << "a parse below the bound is kept";
  EXPECT_LE(inUse, kept + kSlack) << "the count leaves out memory the kept parses hold";
  EXPECT_LE(kept, inUse + kSlack);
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
  threads.reserve(kThreads);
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

namespace {

// The root node parses the file whole, and the factory asked for its profile takes that parse: a file
// is parsed once between them, whether it is small, large enough for a buffer mapped on its own, or
// just written (its kept parse then taken again after a comparison of its bytes).
TEST_F(DocumentCache, TheRootNodeParsesTheFileOnceForTheFactory) {
  // Past 4 MiB the buffers are mapped on their own; the padding lies inside a comment.
  const std::string large = Replaced(PhrFixture(), "<Dataset_Content>",
                                     "<!--" + std::string(std::size_t{5} << 20, 'x') + "--><Dataset_Content>");
  for (const std::string& text : {PhrFixture(), large}) {
    SCOPED_TRACE(text.size());
    zkdimap_test_ReleaseKeptParses();
    const fs::path path = folder_.Write("scene.xml", text);
    const ParseCounts counts;
    EXPECT_EQ(ColumnsThroughTheRoot(path), 640);
    EXPECT_EQ(counts.Parsed(), 1);
    EXPECT_EQ(counts.Reused(), 0);
    // Just written, so told unchanged only by its bytes: the next root node compares and takes it again.
    EXPECT_EQ(ColumnsThroughTheRoot(path), 640);
    EXPECT_EQ(counts.Parsed(), 1);
    EXPECT_EQ(counts.Reused(), 1);
    // Changed in place, same size: parsed again, and the new content is read.
    folder_.Write("scene.xml", Replaced(text, "<NCOLS>640</NCOLS>", "<NCOLS>641</NCOLS>"));
    EXPECT_EQ(ColumnsThroughTheRoot(path), 641);
    EXPECT_EQ(counts.Parsed(), 2);
  }
}

// A root node's parse that no factory accepted is neither handed out nor kept: the root node gone
// without a factory call, the factory asked for another profile, or a document that is no product.
TEST_F(DocumentCache, ARootNodesParseThatTheFactoryDidNotAcceptIsNotKept) {
  const fs::path phr = folder_.Write("phr.xml", PhrFixture());
  const fs::path rpc =
      folder_.Write("rpc.xml", Replaced(PhrFixture(), "</METADATA_PROFILE>",
                                        "</METADATA_PROFILE><METADATA_SUBPROFILE>RPC</METADATA_SUBPROFILE>"));
  const std::function<void()> cases[] = {
      [&] { DimapRootNode().Initialize(phr.wstring()); },
      [&] {
        DimapRootNode root;
        root.Initialize(phr.wstring());
        EXPECT_EQ(OpenAs(phr, L"PNEO_SENSOR"), nullptr);
      },
      [&] {
        DimapRootNode root;
        root.Initialize(rpc.wstring());
        EXPECT_EQ(root.GetProfileName(), L"PHR_SENSOR");
        EXPECT_EQ(OpenAs(rpc, root.GetProfileName()), nullptr);
      },
  };
  for (const auto& action : cases) {
    zkdimap_test_ReleaseKeptParses();
    action();
    EXPECT_EQ(zkdimap_test_KeptMemory(), 0);
  }
  // Accepted, the same parse is kept once its document goes.
  EXPECT_EQ(ColumnsThroughTheRoot(phr), 640);
  EXPECT_GT(zkdimap_test_KeptMemory(), 0);
}

}  // namespace
