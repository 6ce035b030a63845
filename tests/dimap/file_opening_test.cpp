// A DIMAP file is opened once per call and never waited on: what is not a regular file is refused at
// once, and the factory reads the very file its root node opened, whatever is renamed over its name.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "dimap/dimap_testing.h"
#include "host/toolkit/host_extras.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace fs = std::filesystem;

namespace {

// The message of the std::runtime_error that action throws, or "no error".
std::string Outcome(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The number of descriptors this process has open.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(DimapFileOpening, WhatIsNotARegularFileIsRefusedAtOnceWithWhatItIs) {
  TempFolder folder;
  const fs::path& dir = folder.Path();
  MakeFifo(dir / "fifo.xml");
  fs::create_directory(dir / "folder.xml");
  fs::create_symlink("/dev/zero", dir / "zero.xml");
  fs::create_symlink(dir / "loop.xml", dir / "loop.xml");
  MakeSocket(dir / "socket.xml");
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {dir / "fifo.xml", "DIMAP document " + (dir / "fifo.xml").string() + " is not a regular file"},
      {dir / "folder.xml", "DIMAP document " + (dir / "folder.xml").string() + " is not a regular file"},
      {dir / "zero.xml", "DIMAP document " + (dir / "zero.xml").string() + " is not a regular file"},
      {dir / "loop.xml",
       "cannot open DIMAP document " + (dir / "loop.xml").string() + ": Too many levels of symbolic links"},
      {dir / "socket.xml",
       "cannot open DIMAP document " + (dir / "socket.xml").string() + ": No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::function<void()> calls[] = {[&] { DimapRootNode().Initialize(c.path.wstring()); },
                                           [&] { OpenAs(c.path, L"PHR_SENSOR"); }};
    for (const auto& call : calls) {
      const std::optional<std::string> outcome = InChildWithin(kCallDeadline, [&] { return Outcome(call); });
      ASSERT_TRUE(outcome.has_value()) << "the call did not return";
      EXPECT_NE(outcome->find(c.message), std::string::npos) << *outcome;
    }
  }
}

TEST(DimapFileOpening, TheFactoryReadsOnFromTheFileItsRootNodeOpened) {
  TempFolder folder;
  const fs::path phr = folder.Write("phr.xml", PhrFixture());
  // The profile lies beyond the first pieces, and in UTF-16 the root node reads the whole file:
  // either way the factory continues from what the root node read.
  const std::string padded =
      Replaced(PhrFixture(), "<METADATA_PROFILE>", "<!--" + std::string(200000, 'x') + "--><METADATA_PROFILE>");
  const std::string utf16 = Utf16Bytes(Replaced(PhrFixture(), "encoding=\"UTF-8\"", "encoding=\"UTF-16\""), false);
  for (const fs::path& path : {phr, folder.Write("padded.xml", padded), folder.Write("utf16.xml", utf16)}) {
    SCOPED_TRACE(path.string());
    const int64_t before = zkdimap_test_FilesOpened();
    DimapRootNode root;
    root.Initialize(path.wstring());
    DimapDocumentFactory factory;
    for (int round = 0; round < 2; ++round) {  // a second document comes from the same descriptor again
      std::unique_ptr<DimapDocument> document(factory.DocumentOpenWithType(path.wstring(), root.GetProfileName()));
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(document->RasterDimensionsGet().NColsGet(), 640);
    }
    EXPECT_EQ(zkdimap_test_FilesOpened() - before, 1);
  }
}

// The parse changes the bytes it is given; its error is described from the copy of them as read.
TEST(DimapFileOpening, AParseErrorIsDescribedWithoutOpeningTheFileAgain) {
  TempFolder folder;
  const std::string text = Replaced(PhrFixture(), "<NBANDS>4</NBANDS>", "<NBANDS>4</NBAND>");
  const fs::path path = folder.Write("broken.xml", text);
  const std::size_t offset = text.find("</NBAND>") + 2;
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
  const int64_t before = zkdimap_test_FilesOpened();
  DimapRootNode root;
  root.Initialize(path.wstring());
  const std::string message = Outcome([&] { OpenAs(path, root.GetProfileName()); });
  EXPECT_NE(message.find("Start-end tags mismatch at byte " + std::to_string(offset) + " (line " +
                         std::to_string(line) + ", column "),
            std::string::npos)
      << message;
  EXPECT_EQ(zkdimap_test_FilesOpened() - before, 1);
}

TEST(DimapFileOpening, WithoutALiveRootNodeOfItsThreadTheFactoryOpensTheFileItself) {
  TempFolder folder;
  const fs::path phr = folder.Write("phr.xml", PhrFixture());
  const fs::path other = folder.Write("other.xml", PhrFixture());
  const auto opensOf = [](const std::function<void()>& action) {
    const int64_t before = zkdimap_test_FilesOpened();
    action();
    return zkdimap_test_FilesOpened() - before;
  };
  EXPECT_EQ(opensOf([&] { EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr); }), 1);
  EXPECT_EQ(opensOf([&] {
              DimapRootNode root;
              root.Initialize(other.wstring());  // another file
              EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr);
            }),
            2);
  EXPECT_EQ(opensOf([&] {
              { DimapRootNode().Initialize(phr.wstring()); }  // gone before the factory is asked
              EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr);
            }),
            2);
  EXPECT_EQ(opensOf([&] {
              DimapRootNode root;
              std::thread([&] { root.Initialize(phr.wstring()); }).join();  // held for that thread only
              EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr);
            }),
            2);
}

// A file renamed over the document's name between the root node and the factory is not read: neither
// another document (whose profile would not match) nor a FIFO (which would block the read forever).
TEST(DimapFileOpening, WhatIsRenamedOverTheNameAfterTheRootNodeIsNotRead) {
  TempFolder folder;
  const fs::path path = folder.Write("scene.xml", PhrFixture());
  const fs::path pneo = folder.Write("pneo.xml", PneoFixture());
  const fs::path fifo = folder.Path() / "fifo.xml";
  MakeFifo(fifo);
  for (const fs::path& swapped : {pneo, fifo}) {
    SCOPED_TRACE(swapped.string());
    folder.Write("scene.xml", PhrFixture());
    const std::optional<std::string> outcome = InChildWithin(kCallDeadline, [&] {
      const int64_t before = zkdimap_test_FilesOpened();
      DimapRootNode root;
      root.Initialize(path.wstring());
      fs::rename(swapped, path);
      const auto document = OpenAs(path, root.GetProfileName());
      if (!document) return std::string("no document");
      return "profile " + Ascii(document->MetadataIdGet().ProfileGet()) + ", opened " +
             std::to_string(zkdimap_test_FilesOpened() - before);
    });
    ASSERT_TRUE(outcome.has_value()) << "the factory did not return";
    EXPECT_EQ(*outcome, "profile PHR_SENSOR, opened 1");
  }
}

TEST(DimapFileOpening, TheRootNodeClosesItsFileWhenDestroyedOrInitializedAgain) {
  TempFolder folder;
  const fs::path phr = folder.Write("phr.xml", PhrFixture());
  const fs::path pneo = folder.Write("pneo.xml", PneoFixture());
  const fs::path broken = folder.Write("broken.xml", "<Dimap_Document><<");
  const std::size_t before = OpenDescriptors();
  {
    DimapRootNode root;
    root.Initialize(phr.wstring());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    root.Initialize(pneo.wstring());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_THROW(root.Initialize(broken.wstring()), std::runtime_error);
    EXPECT_EQ(OpenDescriptors(), before);
    root.Initialize(phr.wstring());
    EXPECT_NE(OpenAs(phr, L"PHR_SENSOR"), nullptr);
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// Several threads at once, on their own files and on one shared file, each with its root node: each
// factory call reads its own thread's file.
TEST(DimapFileOpening, ThreadsEachReadTheFileOfTheirOwnRootNode) {
  TempFolder folder;
  const fs::path phr = folder.Write("phr.xml", PhrFixture());
  const fs::path pneo = folder.Write("pneo.xml", PneoFixture());
  std::atomic<int> wrong{0};
  const int64_t before = zkdimap_test_FilesOpened();
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const bool usePhr = (t + round) % 3 != 0;
        const fs::path& path = usePhr ? phr : pneo;
        DimapRootNode root;
        root.Initialize(path.wstring());
        DimapDocumentFactory factory;
        const std::unique_ptr<DimapDocument> document(
            factory.DocumentOpenWithType(path.wstring(), root.GetProfileName()));
        const std::wstring expected = usePhr ? L"PHR_SENSOR" : L"PNEO_SENSOR";
        if (!document || document->MetadataIdGet().ProfileGet() != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(zkdimap_test_FilesOpened() - before, 8 * 40);
}

// The path as the plug-in hands it over: the host's file-name text, through zkdimap_stows.
std::wstring PathAsHandedOver(const fs::path& path) {
  return zkdimap_stows(zktxt::FileNameToHostText(path.native()).c_str());
}

// A folder named in Latin-1: its byte 0xE9 is no UTF-8, travels as U+DCE9 and is opened as that byte.
TEST(DimapFileOpening, FileNamesThatAreNotUtf8AreOpenedByteForByte) {
  TempFolder folder;
  const fs::path latin1 = folder.Path() / "caf\xE9";
  fs::create_directory(latin1);
  const fs::path path = folder.Write("caf\xE9/scene.xml", PhrFixture());
  const int64_t before = zkdimap_test_FilesOpened();
  DimapRootNode root;
  root.Initialize(PathAsHandedOver(path));
  EXPECT_EQ(root.GetProfileName(), L"PHR_SENSOR");
  DimapDocumentFactory factory;
  const std::unique_ptr<DimapDocument> document(
      factory.DocumentOpenWithType(PathAsHandedOver(path), root.GetProfileName()));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(zkdimap_test_FilesOpened() - before, 1);
  // Messages name the file by its bytes.
  const fs::path missing = latin1 / "missing.xml";
  EXPECT_EQ(Outcome([&] { DimapRootNode().Initialize(PathAsHandedOver(missing)); }),
            "cannot open DIMAP document " + missing.native() + ": No such file or directory");
  // A lone surrogate that stands for no byte names no file; nothing is opened for it.
  const std::wstring noName = zkdimap_stows((zktxt::FileNameToHostText(latin1.native()) + u"/\xD800.xml").c_str());
  const int64_t opened = zkdimap_test_FilesOpened();
  for (const std::string& message : {Outcome([&] { DimapRootNode().Initialize(noName); }),
                                     Outcome([&] { factory.DocumentOpenWithType(noName, L"PHR_SENSOR"); })}) {
    EXPECT_NE(message.find("its name holds a character that stands for no byte of a file name"), std::string::npos)
        << message;
  }
  EXPECT_EQ(zkdimap_test_FilesOpened(), opened);
}

}  // namespace
