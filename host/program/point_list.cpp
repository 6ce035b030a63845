/*
 * Cuts a stream of bytes into lines and each line into fields, holding one chunk and one line at a
 * time. Next drives the work: Gather copies a line's bytes from chunk_ into held_, calling Fill
 * whenever the chunk is used up, and Split then cuts held_ into fields. The fields are views into
 * held_, so the next call of Next invalidates them. A bad line comes back with its error and
 * reading goes on after it; a failed read throws and ends the list.
 */
#include "host/program/point_list.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "host/program/number_text.h"
#include "host/program/user_file.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Described(const std::string& name) {
  return name == "-" ? std::string("the points on standard input") : "the points file " + name;
}

// Appends at most `most` bytes of standard input to bytes, as they come (a person may be typing
// them). Out: how many, 0 at its end. Throws UnreadableFile when a read fails.
std::size_t ReadStandardInput(std::string& bytes, std::size_t most) {
  const std::size_t before = bytes.size();
  bytes.resize(before + most);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, bytes.data() + before, most);
    if (got >= 0) {
      // Cuts the string back to the bytes that came; at the end of input that is its former size.
      bytes.resize(before + static_cast<std::size_t>(got));
      return static_cast<std::size_t>(got);
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {  // a descriptor left non-blocking by whoever gave it
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      // Waits without a time limit, so that the loop does not spin; the next read tells what
      // happened.
      poll(&ready, 1, -1);
      continue;
    }
    bytes.resize(before);
    throw UnreadableFile(std::strerror(error));
  }
}

}  // namespace

PointList::PointList(const std::string& name, std::string_view separators, PointListLimits limits)
    : name_(name), separators_(separators), limits_(limits) {
  // A read of 0 bytes would return 0 and pass for the end of the list.
  limits_.chunk = std::max<std::size_t>(limits_.chunk, 1);
  if (name_ == "-") return;
  try {
    file_ = std::make_unique<UserFile>(name_);
  } catch (const UnreadableFile& error) {
    throw UnreadablePointList("cannot read " + Described(name_) + ": " + error.what());
  }
}

// Defined here, where UserFile is a complete type, as the unique_ptr needs to delete it.
PointList::~PointList() = default;

bool PointList::Fill() {
  // An end once seen is kept: a terminal could give more bytes after it.
  if (ended_) return false;
  chunk_.erase(0, taken_);
  taken_ = 0;
  std::size_t got = 0;
  try {
    got = file_ ? file_->ReadSome(chunk_, limits_.chunk) : ReadStandardInput(chunk_, limits_.chunk);
  } catch (const UnreadableFile& error) {
    // Set before the throw, so that a later call finds the end instead of reading again.
    ended_ = true;
    throw UnreadablePointList("cannot read " + Described(name_) + ": " + error.what());
  }
  ended_ = got == 0;
  return !ended_;
}

// A last line without a newline still returns true, since some bytes came; the call after it
// returns false. A line too long or without memory is still taken up to its newline, so that the
// next one starts in the right place.
bool PointList::Gather(bool& tooLong, bool& noMemory) {
  // Room for a CR before the newline, and on the first line for a byte order mark.
  const std::size_t most = limits_.lineCap + 1 + (line_.number == 1 ? kByteOrderMark.size() : 0);
  bool any = false;
  for (;;) {
    if (taken_ == chunk_.size() && !Fill()) return any;
    any = true;
    const std::string_view rest = std::string_view(chunk_).substr(taken_);
    const std::size_t newline = rest.find('\n');
    const std::string_view piece = rest.substr(0, newline);
    taken_ += newline == std::string_view::npos ? rest.size() : newline + 1;
    if (!tooLong && !noMemory) {
      if (held_.size() + piece.size() > most) {
        tooLong = true;
      } else {
        try {
          held_.append(piece);
        } catch (const std::bad_alloc&) {
          noMemory = true;
        }
      }
      if (tooLong || noMemory) std::string().swap(held_);  // what was held goes back at once
    }
    if (newline != std::string_view::npos) return true;
  }
}

// With kCommasOrBlanks "1 , 2" gives "1" and "2", while "1,,2" gives "1", "" and "2", as the
// second comma starts a new field. With kCommas "1 2, 3" gives "1 2" and "3".
void PointList::Split() {
  const std::string_view text = held_;
  const auto isSeparator = [&](char c) { return separators_.find(c) != std::string::npos; };
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  for (;;) {
    const std::size_t start = at;
    while (at < text.size() && !isSeparator(text[at])) ++at;
    std::size_t end = at;
    while (end > start && IsBlank(text[end - 1])) --end;
    line_.fields.push_back(text.substr(start, end - start));
    if (at == text.size()) return;
    // The separator: blanks (separating ones or not) and at most one other separator, such as a comma.
    bool marked = false;
    while (at < text.size()) {
      if (IsBlank(text[at])) {
        ++at;
      } else if (isSeparator(text[at]) && !marked) {
        marked = true;
        ++at;
      } else {
        break;
      }
    }
    if (at == text.size()) {
      if (marked) line_.fields.emplace_back();  // "1,2," ends in an empty field
      return;
    }
  }
}

const PointListLine* PointList::Next() {
  for (;;) {
    ++line_.number;
    line_.fields.clear();
    line_.error.clear();
    held_.clear();
    bool tooLong = false, noMemory = false;
    if (!Gather(tooLong, noMemory)) {
      --line_.number;
      return nullptr;
    }
    if (!tooLong && !noMemory) {
      if (line_.number == 1 && held_.starts_with(kByteOrderMark)) held_.erase(0, kByteOrderMark.size());
      if (!held_.empty() && held_.back() == '\r') held_.pop_back();
      // Gather's bound is loose: with a cap of 10, a later line of 11 bytes without a CR passes
      // there and is refused here.
      tooLong = held_.size() > limits_.lineCap;
    }
    const std::string number = std::to_string(line_.number);
    if (tooLong) {
      line_.error = "line " + number + " is longer than the " + std::to_string(limits_.lineCap) +
                    " bytes a line may hold: skipped";
      return &line_;
    }
    if (noMemory) {
      line_.error = "line " + number + " could not be held: out of memory";
      return &line_;
    }
    if (held_.find('\0') != std::string::npos) {
      line_.error = "line " + number + " holds a NUL byte";
      return &line_;
    }
    if (std::all_of(held_.begin(), held_.end(), IsBlank)) continue;  // blank lines carry no point
    try {
      Split();
    } catch (const std::bad_alloc&) {
      // Drops the fields already cut, as a line with an error has none.
      std::vector<std::string_view>().swap(line_.fields);
      line_.error = "line " + number + " could not be held: out of memory";
    }
    return &line_;
  }
}

// On an error the value stays 0.0, so error must be looked at first.
FieldNumber FiniteNumber(std::string_view field) {
  FieldNumber number;
  const std::optional<double> value = ParseNumber(field);
  if (!value) {
    number.error =
        field.empty() ? std::string("not a number: (nothing)") : "not a number: \"" + std::string(field) + "\"";
  } else if (!std::isfinite(*value)) {
    number.error = "not a finite number: \"" + std::string(field) + "\"";
  } else {
    number.value = *value;
  }
  return number;
}
