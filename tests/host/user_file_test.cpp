// Every reader of a user's file in the host program: a FIFO, a device or a folder in a document's
// place is refused at once (never waited on), a file past the cap is refused, a regular file reads
// whole; and its writer of an output file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/program/dimap_head.h"
#include "host/program/named_files.h"
#include "host/program/output_file.h"
#include "host/program/user_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace {

namespace fs = std::filesystem;

// Each reader, its answer for a file written as one line of text.
const struct {
  const char* name;
  std::function<std::string(const fs::path&)> read;
} kReaders[] = {
    {"ReadUserFile",
     [](const fs::path& file) {
       try {
         return "read " + std::to_string(ReadUserFile(file).size());
       } catch (const UnreadableFile& error) {
         return std::string("unreadable: ") + error.what();
       }
     }},
    {"ReadDimapHead",
     [](const fs::path& file) {
       const HeadReading reading = ReadDimapHead(file);
       return reading.unreadable.empty() ? "read " + std::to_string(reading.bytesRead)
                                         : "unreadable: " + reading.unreadable;
     }},
    {"ReadProductFiles",
     [](const fs::path& file) {
       const ProductFiles files = ReadProductFiles(file);
       return files.unreadable.empty() ? "read " + std::to_string(files.dataFiles.size())
                                       : "unreadable: " + files.unreadable;
     }},
    {"ReadNamedFiles",
     [](const fs::path& file) {
       const NamedFiles named = ReadNamedFiles(DeliveryFile::OnDisk(file));
       return named.read ? "read " + std::to_string(named.files.size()) : "unreadable: " + named.unreadable;
     }},
};

TEST(HostUserFile, NoFileButARegularOneIsOpenedOrWaitedOn) {
  const TempFolder folder;
  const fs::path fifo = folder.Path() / "DIM_FIFO.XML";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder.Path() / "zero.xml");
  fs::create_directory(folder.Path() / "folder.xml");
  const fs::path document = folder.Write(
      "DIM_A.XML",
      "<Dimap_Document><Raster_Data><Data_Access><Data_Files><Data_File><DATA_FILE_PATH href=\"IMG_R1C1.JP2\"/>"
      "</Data_File></Data_Files></Data_Access></Raster_Data></Dimap_Document>");
  const std::string size = std::to_string(fs::file_size(document));
  const struct {
    fs::path file;
    std::string readUserFile, readDimapHead, readProductFiles;
  } cases[] = {
      {fifo, "unreadable: not a regular file", "unreadable: not a regular file", "unreadable: not a regular file"},
      {folder.Path() / "zero.xml", "unreadable: not a regular file", "unreadable: not a regular file",
       "unreadable: not a regular file"},
      {folder.Path() / "folder.xml", "unreadable: not a regular file", "unreadable: not a regular file",
       "unreadable: not a regular file"},
      {folder.Path() / "missing.xml", "unreadable: No such file or directory", "unreadable: No such file or directory",
       "unreadable: No such file or directory"},
      {document, "read " + size, "read " + size, "read 1"},
  };
  for (const auto& c : cases) {
    // The files a document names are read as its data files are.
    const std::string expected[] = {c.readUserFile, c.readDimapHead, c.readProductFiles, c.readProductFiles};
    for (size_t r = 0; r < std::size(kReaders); ++r) {
      SCOPED_TRACE(c.file.filename().string() + " by " + kReaders[r].name);
      const std::optional<std::string> answer = InChildWithin(kCallDeadline, [&] { return kReaders[r].read(c.file); });
      ASSERT_TRUE(answer.has_value()) << "the reader waited on the file";
      EXPECT_EQ(*answer, expected[r]);
    }
  }
}

TEST(HostUserFile, ReadsAtMostTheCap) {
  const TempFolder folder;
  const fs::path file = folder.Write("ten.xml", "0123456789");
  EXPECT_EQ(ReadUserFile(file, 10), "0123456789");
  EXPECT_THROW(ReadUserFile(file, 9), UnreadableFile);
  // A file past the cap of the host program, without the disk space: a sparse one.
  const fs::path large = folder.Write("large.xml", "<Dimap_Document>");
  fs::resize_file(large, kUserFileCap + 1);
  EXPECT_THROW(ReadUserFile(large), UnreadableFile);
  EXPECT_EQ(ReadProductFiles(large).unreadable,
            "it holds more than the " + std::to_string(kUserFileCap) + " bytes a document may hold");
}

}  // namespace

// The one writer of a user's output file: a new file of its own beside the one named, renamed over it;
// only a regular file is replaced, and nothing of the write is left beside it either way.
TEST(HostOutputFile, ReplacesOnlyARegularFileAndLeavesNothingBeside) {
  const TempFolder folder;
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const fs::path file = folder.Path() / "out.json";
  ReplaceFile(file, "first\n");
  EXPECT_EQ(ReadBytes(file), "first\n");
  const mode_t mask = umask(0);
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);  // as a file the user makes
  // Replaced, not written into: a reader that opened the old file still reads it whole.
  std::ifstream old(file);
  ReplaceFile(file, "second, longer\n");
  EXPECT_EQ(ReadBytes(file), "second, longer\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "first\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.json"});

  fs::create_directory(folder.Path() / "folder");
  fs::create_symlink(file, folder.Path() / "link");
  ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0600), 0);
  for (const char* name : {"folder", "link", "fifo"}) {
    try {
      ReplaceFile(folder.Path() / name, "x");
      ADD_FAILURE() << name << " written";
    } catch (const UnwritableFile& error) {
      EXPECT_STREQ(error.what(), "not a regular file (it is not replaced)") << name;
    }
  }
  try {
    ReplaceFile(folder.Path() / "missing" / "out.json", "x");
    ADD_FAILURE() << "written into a missing folder";
  } catch (const UnwritableFile& error) {
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
  EXPECT_EQ(ReadBytes(file), "second, longer\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"fifo", "folder", "link", "out.json"}));
}
