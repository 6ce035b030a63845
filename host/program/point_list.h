// The one reader of lists of points the host program has (locate's and project's --points, and the
// lists of ground control points): a file read through UserFile, or standard input, streamed in
// chunks, one line at a time.
//
// Each line that is not blank comes with its number (1 for the first line) and its fields, or with
// that line's own error: a line longer than the cap (skipped to its end, never held), one holding a
// NUL byte, one there was no memory for. A UTF-8 byte order mark at the start is dropped; a line
// may end in CRLF; the last line needs no newline. Whether a line is a header, and what its fields
// mean, is the caller's to say.
#ifndef PLEIADES_HOST_PROGRAM_POINT_LIST_H
#define PLEIADES_HOST_PROGRAM_POINT_LIST_H

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class UserFile;

// A list that cannot be opened or read on. what() names it and gives the system's reason ("cannot
// read the points file x.csv: Permission denied"), the name as given, unescaped.
class UnreadablePointList : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PointListLimits {
  std::size_t lineCap = std::size_t{64} << 10;  // the longest line, in bytes before its end of line
  std::size_t chunk = std::size_t{64} << 10;    // bytes read at once
};

// Separators of fields: each comma ends a field (blanks around a field are not part of it), ...
inline constexpr std::string_view kCommas = ",";
// ... or, also, each run of blanks or tabs (a comma with blanks around it is one separator).
inline constexpr std::string_view kCommasOrBlanks = ", \t";

// One line of a list, valid until the next call of PointList::Next.
struct PointListLine {
  std::size_t number = 0;                // 1 for the first line of the list, blank lines counted
  std::vector<std::string_view> fields;  // the fields, trimmed of blanks; empty when error is set
  std::string error;                     // why the line has no fields ("line 3 holds a NUL byte")
};

class PointList {
 public:
  // In: the list's name, "-" for standard input, else a file (it must be a regular file); the
  // separators of its fields (kCommas, kCommasOrBlanks); the bounds. Throws UnreadablePointList when
  // the file cannot be opened or is no regular file.
  PointList(const std::string& name, std::string_view separators, PointListLimits limits = {});
  ~PointList();
  PointList(const PointList&) = delete;
  PointList& operator=(const PointList&) = delete;

  // Out: the next line that is not blank, or null at the end of the list. Throws UnreadablePointList
  // when a read fails (the lines before it came).
  const PointListLine* Next();

 private:
  // Reads more bytes after those not yet taken. Out: false at the end of the list.
  bool Fill();
  // Takes the bytes of the next line into held_ while it fits. Out: false at the end of the list.
  bool Gather(bool& tooLong, bool& noMemory);
  void Split();

  std::string name_;
  std::string separators_;
  PointListLimits limits_;
  std::unique_ptr<UserFile> file_;  // null: standard input
  std::string chunk_;               // bytes read, taken up to taken_
  std::size_t taken_ = 0;
  bool ended_ = false;
  std::string held_;  // the bytes of the current line
  PointListLine line_;
};

// A field's number: its value, or why there is none.
struct FieldNumber {
  double value = 0.0;
  std::string error;  // `not a number: "x"`, `not a number: (nothing)`, `not a finite number: "nan"`
};
// In: a field. Out: the finite decimal number it is (ParseNumber's reading, whatever the locale).
FieldNumber FiniteNumber(std::string_view field);

#endif  // PLEIADES_HOST_PROGRAM_POINT_LIST_H
