// The reader of lists of points: each line that is not blank gives its fields or its own error,
// whatever the chunks the list comes in; a line past the cap is never held; a list that cannot be
// read says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/program/point_list.h"
#include "tests/host/refused_allocations.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace {

// Each line as "N: [field] [field]" or "N! error", then "end", or the list's error.
std::vector<std::string> Lines(PointList& list) {
  std::vector<std::string> lines;
  try {
    // Next gives null once the list is used up, which ends the loop; a list that cannot be read
    // leaves it by the exception instead.
    while (const PointListLine* line = list.Next()) {
      std::string text = std::to_string(line->number) + (line->error.empty() ? ":" : "! " + line->error);
      // Fields are printed even for a line with an error, so a refused line that still carried
      // fields would not match its expected text.
      for (const std::string_view field : line->fields) text += " [" + std::string(field) + "]";
      lines.push_back(text);
    }
    // The mark is added only when Next ran to its end. A list broken off by an exception keeps the
    // lines read so far and closes with the reason, so a short list cannot pass for a complete
    // one.
    lines.emplace_back("end");
  } catch (const UnreadablePointList& error) {
    lines.push_back(std::string("unreadable: ") + error.what());
  }
  return lines;
}

// Puts the lines into one string, each closed by a newline, because the child runs below are
// compared as a single string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

using Expected = std::vector<std::string>;

TEST(HostPointList, LinesFieldsAndTheirErrors) {
  // One byte past the cap of 16 set below, and exactly at it: the first must be skipped, the
  // second kept, even when a CRLF or a byte order mark makes the raw line longer than 16 bytes.
  const std::string tooLong(17, '1'), longest(16, '2');
  const struct {
    const char* what;
    // A std::string, since one case holds a NUL byte: its length of 7 is given because a plain
    // literal would stop at the NUL. Literals are split after an escape so that a following digit
    // is not read as part of it.
    std::string bytes;
    std::string_view separators;
    Expected lines;
  } cases[] = {
      {"plain lines", "1,2,3\n4,5\n", kCommas, {"1: [1] [2] [3]", "2: [4] [5]", "end"}},
      {"nothing", "", kCommas, {"end"}},
      {"only blank lines", "\n \t\n\r\n", kCommas, {"end"}},
      {"the last line without a newline", "1,2\n3,4", kCommas, {"1: [1] [2]", "2: [3] [4]", "end"}},
      {"CRLF and blank lines, counted",
       "1,2\r\n\r\n \t\n3,4\r\n5\r",
       kCommas,
       {"1: [1] [2]", "4: [3] [4]", "5: [5]", "end"}},
      {"a byte order mark at the start is dropped",
       "\xEF\xBB\xBF"
       "1,2\n",
       kCommas,
       {"1: [1] [2]", "end"}},
      {"a byte order mark alone", "\xEF\xBB\xBF", kCommas, {"end"}},
      {"a byte order mark further on is text",
       "1\n\xEF\xBB\xBF"
       "2\n",
       kCommas,
       {"1: [1]",
        "2: [\xEF\xBB\xBF"
        "2]",
        "end"}},
      {"a NUL byte",
       std::string("1,\0"
                   "2\n3\n",
                   7),
       kCommas,
       {"1! line 1 holds a NUL byte", "2: [3]", "end"}},
      {"a line past the cap",
       "1\n" + tooLong + "\n3\n" + tooLong,
       kCommas,
       {"1: [1]", "2! line 2 is longer than the 16 bytes a line may hold: skipped", "3: [3]",
        "4! line 4 is longer than the 16 bytes a line may hold: skipped", "end"}},
      {"a line far past the cap",
       std::string(1000, ',') + "\n3\n",
       kCommas,
       {"1! line 1 is longer than the 16 bytes a line may hold: skipped", "2: [3]", "end"}},
      {"the longest line, also with CRLF and after a byte order mark",
       "\xEF\xBB\xBF" + longest + "\r\n" + longest + "\r\n" + longest,
       kCommas,
       {"1: [" + longest + "]", "2: [" + longest + "]", "3: [" + longest + "]", "end"}},
      {"commas: blanks around fields are dropped, within kept",
       " 1 , 2\t,3 4 \n",
       kCommas,
       {"1: [1] [2] [3 4]", "end"}},
      {"commas: empty fields",
       "1,,3\n,1\n1,2,\n,\n",
       kCommas,
       {"1: [1] [] [3]", "2: [] [1]", "3: [1] [2] []", "4: [] []", "end"}},
      {"commas or blanks",
       "id1 10\t2, 3 ,4\n  a  b  \na,,b\na b,\n",
       kCommasOrBlanks,
       {"1: [id1] [10] [2] [3] [4]", "2: [a] [b]", "3: [a] [] [b]", "4: [a] [b] []", "end"}},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    const std::string list = folder.Write("list.csv", c.bytes).string();
    // One byte at a time parts every CRLF and byte order mark, 2 and 5 move the cuts elsewhere,
    // and 65536 is more than the longest input here, about 1000 bytes.
    for (const std::size_t chunk : {1, 2, 5, 65536}) {
      SCOPED_TRACE(std::string(c.what) + ", read " + std::to_string(chunk) + " bytes at once");
      PointList reader(list, c.separators, PointListLimits{.lineCap = 16, .chunk = chunk});
      EXPECT_EQ(Lines(reader), c.lines);
    }
  }
}

// A line past the cap is skipped without being held: with no block of 4 KiB to be had, a line of
// 50,000 bytes is still only too long, and the next line comes. A line there is no memory for is
// that line's error, and the next line comes too.
TEST(HostPointList, BoundedMemory) {
  const TempFolder folder;
  const struct {
    const char* what;
    std::string firstLine;
    // In the first case the cap makes the line fail. In the other two it is 1048576 bytes, far
    // above the line, so that only the lack of memory can.
    PointListLimits limits;
    // The size passed to RefusedAllocations. In the last case the 4000 bytes of the line stay
    // below 16384, but its 4001 empty fields, at 16 bytes a view on a 64-bit system, need about
    // 64000.
    std::size_t refusedFrom;
    std::string error;
  } cases[] = {
      {"a long line",
       std::string(50000, '1'),
       {.lineCap = 1000, .chunk = 256},
       4096,
       "line 1 is longer than the 1000 bytes a line may hold: skipped"},
      {"the bytes of a line",
       std::string(100000, '1'),
       {.lineCap = 1 << 20, .chunk = 1024},
       16384,
       "line 1 could not be held: out of memory"},
      {"the fields of a line",
       std::string(4000, ','),
       {.lineCap = 1 << 20, .chunk = 1024},
       16384,
       "line 1 could not be held: out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string list = folder.Write("list.csv", c.firstLine + "\n1,2\n").string();
    PointList reader(list, kCommas, c.limits);
    std::vector<std::string> lines;
    {
      // Only the reading runs under the refusal: the list is written and opened before it, and the
      // comparison comes after its scope. That is why lines is declared outside.
      const RefusedAllocations refused(c.refusedFrom);
      lines = Lines(reader);
    }
    EXPECT_EQ(lines, (Expected{"1! " + c.error, "2: [1] [2]", "end"}));
  }
}

// In a child: standard input replaced by descriptor, the lines of "-".
std::string StandardInputLines(int descriptor) {
  // This replaces the standard input of the whole process, hence the child: the test program keeps
  // its own.
  if (dup2(descriptor, STDIN_FILENO) < 0) return "cannot replace standard input";
  PointList reader("-", kCommas);
  return Joined(Lines(reader));
}

TEST(HostPointList, StandardInput) {
  const TempFolder folder;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string bytes =
      "\xEF\xBB\xBF"
      "1,2\r\n\n3,4";
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Closed before the child is started, which would otherwise inherit this end: a pipe reports its
  // end only when no write end is open, so the reader would wait until the deadline.
  close(ends[1]);
  // The blank second line gives no entry but is counted, so the numbers go from 1 to 3.
  EXPECT_EQ(InChildWithin(kCallDeadline, [&] { return StandardInputLines(ends[0]); }), "1: [1] [2]\n3: [3] [4]\nend\n");
  close(ends[0]);

  // A read that fails ends the list with the system's reason.
  const int directory = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  // Replacing standard input by a folder's descriptor succeeds; it is the read that fails, so the
  // error comes from Next and no "end" follows.
  EXPECT_EQ(InChildWithin(kCallDeadline, [&] { return StandardInputLines(directory); }),
            "unreadable: cannot read the points on standard input: Is a directory\n");
  close(directory);
}

// A named list must be a regular file: a folder, a FIFO (never waited on) or a device is refused at
// once, with the reason.
TEST(HostPointList, UnreadableLists) {
  const TempFolder folder;
  const std::string fifo = (folder.Path() / "fifo.csv").string();
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang; the
  // deadline below turns that into a failure.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = (folder.Path() / "missing.csv").string();
  const struct {
    std::string list, error;
  } cases[] = {
      {folder.Path().string(), "cannot read the points file " + folder.Path().string() + ": not a regular file"},
      {fifo, "cannot read the points file " + fifo + ": not a regular file"},
      {"/dev/null", "cannot read the points file /dev/null: not a regular file"},
      {missing, "cannot read the points file " + missing + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(InChildWithin(kCallDeadline,
                            [&] {
                              // Caught inside the child, since an exception cannot cross into the
                              // parent process; only its text is compared.
                              try {
                                PointList reader(c.list, kCommas);
                                // Reached only when the constructor accepts the list. The text
                                // equals no expected error, so the case fails: the refusal must
                                // come from the constructor, before any Next.
                                return std::string("opened");
                              } catch (const UnreadablePointList& error) {
                                return std::string(error.what());
                              }
                            }),
              c.error);
  }
}

TEST(HostPointList, FiniteNumbers) {
  const struct {
    const char* field;
    double value;
    const char* error;
  } cases[] = {
      {"1.5", 1.5, ""},
      {" -2e3 ", -2000, ""},
      {"+3", 3, ""},
      {"", 0, "not a number: (nothing)"},
      {"1,5", 0, "not a number: \"1,5\""},
      {"row", 0, "not a number: \"row\""},
      {"1e999", 0, "not a number: \"1e999\""},
      {"nan", 0, "not a finite number: \"nan\""},
      {"NaN", 0, "not a finite number: \"NaN\""},
      {"inf", 0, "not a finite number: \"inf\""},
      {"-infinity", 0, "not a finite number: \"-infinity\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const FieldNumber number = FiniteNumber(c.field);
    EXPECT_EQ(number.error, c.error);
    // The value is compared only when there is no error; the zeros in the failing rows are
    // fillers.
    if (number.error.empty()) {
      // Exact equality holds because 1.5, -2000 and 3 have exact double values.
      EXPECT_EQ(number.value, c.value);
    }
  }
}

}  // namespace
