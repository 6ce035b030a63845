// Reading numbers from host text, independent of the process locale: only ASCII digits, signs,
// '.', exponents and the words inf/nan are understood, whatever the global locale says.
#include <array>
#include <charconv>
#include <cstdarg>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/host_toolkit.h"

namespace {

bool IsBlank(ZkChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

const ZkChar* SkipBlanks(const ZkChar* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

// The characters at a number that can belong to it, as ASCII, so from_chars can read them.
// Fixed room (far beyond the longest double written out) keeps reading free of allocation; only
// the first size_ characters are ever read, so the room is left uninitialised (it is filled once per
// number read, and clearing it each time cost more than the reading itself).
class NumberCandidate {
 public:
  explicit NumberCandidate(const ZkChar* text) {
    for (; *text != 0 && size_ < ascii_.size(); ++text) {
      const ZkChar c = *text;
      const bool numeric = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' ||
                           (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      if (!numeric) break;
      ascii_[size_++] = static_cast<char>(c);
    }
  }
  std::string_view View() const { return {ascii_.data(), size_}; }

 private:
  std::array<char, 800> ascii_;
  size_t size_ = 0;
};

// In: text at a possible integer. Out: value and true, with text advanced past it; false when
// there are no digits or the value is outside int32.
bool ReadInt(const ZkChar*& text, int32_t& value) {
  const NumberCandidate candidate(text);
  std::string_view digits = candidate.View();
  const char* start = digits.data();
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == '-') return false;
  }
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error != std::errc()) return false;
  text += (end - start);
  value = parsed;
  return true;
}

// Same for a double: optional sign, then what from_chars reads in its general form. A value
// outside the double range stops reading, as an out-of-range %d does.
bool ReadDouble(const ZkChar*& text, double& value) {
  const NumberCandidate candidate(text);
  std::string_view number = candidate.View();
  const char* start = number.data();
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (error != std::errc()) return false;
  text += (end - start);
  value = negative ? -parsed : parsed;
  return true;
}

// The format of a DIMAP time, which nearly every call reads.
constexpr std::u16string_view kTimeFormat = u"%d-%d-%dT%d:%d:%lf";

bool IsDigit(ZkChar c) { return c >= u'0' && c <= u'9'; }

// A run of 1 to 9 ASCII digits at text, then the character after: its value, with text advanced past
// both. false when the shape differs.
bool ReadUsualField(const ZkChar*& text, ZkChar after, int32_t& value) {
  int32_t parsed = 0;
  int digits = 0;
  for (; IsDigit(*text); ++text) {
    if (++digits > 9) return false;
    parsed = parsed * 10 + (*text - u'0');
  }
  if (digits == 0 || *text != after) return false;
  ++text;
  value = parsed;
  return true;
}

// The time in text when it has the usual shape: five runs of 1 to 9 ASCII digits ended by '-', '-',
// 'T', ':' and ':', then the seconds as digits, optionally '.' and more digits, and then anything
// that cannot carry the number on (not an exponent). The fields are then exactly what the general
// reading of kTimeFormat gives: the same digits, the seconds read by from_chars from the same
// characters. false, nothing written, for any other shape (blanks, signs, long fields, an exponent,
// text cut short...), which the general reading takes.
bool ReadUsualTime(const ZkChar* text, std::array<int32_t, 5>& fields, double& seconds) {
  constexpr std::array<ZkChar, 5> kAfter = {u'-', u'-', u'T', u':', u':'};
  std::array<int32_t, 5> read{};
  for (std::size_t i = 0; i < kAfter.size(); ++i) {
    if (!ReadUsualField(text, kAfter[i], read[i])) return false;
  }
  std::array<char, 64> ascii;
  std::size_t size = 0;
  bool point = false;
  for (;; ++text) {
    const ZkChar c = *text;
    if (!IsDigit(c) && (c != u'.' || point)) break;
    if (size == ascii.size()) return false;
    point = point || c == u'.';
    ascii[size++] = static_cast<char>(c);
  }
  if (size == 0 || ascii[0] == '.' || *text == u'e' || *text == u'E') return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + size, parsed);
  if (error != std::errc() || end != ascii.data() + size) return false;
  fields = read;
  seconds = parsed;
  return true;
}

}  // namespace

extern "C" int32_t zktxt_Text_atoi(const ZkChar* text) {
  if (text == nullptr) return 0;
  text = SkipBlanks(text);
  const bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

// Like sscanf: a blank in the format matches any run of blanks (also none), %d and %f/%lf skip
// leading blanks, other characters must match exactly. Reading stops at the first mismatch, and
// the result is the number of fields filled; -1 when the text ends before the first conversion.
// A DIMAP time of the usual shape is read directly (ReadUsualTime), with the same result.
extern "C" int32_t zktxt_Text_sscanf(const ZkChar* text, const ZkChar* format, ...) {
  if (text == nullptr || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  if (std::u16string_view(format) == kTimeFormat) {
    std::array<int32_t, 5> fields{};
    double seconds = 0;
    if (ReadUsualTime(text, fields, seconds)) {
      for (const int32_t field : fields) *va_arg(args, int32_t*) = field;
      *va_arg(args, double*) = seconds;
      va_end(args);
      return 6;
    }
  }
  int32_t filled = 0;
  bool endedEarly = false;
  while (*format != 0) {
    if (IsBlank(*format)) {
      format = SkipBlanks(format);
      text = SkipBlanks(text);
      continue;
    }
    if (*format != u'%' || format[1] == u'%') {
      const ZkChar expected = *format;
      format += (*format == u'%') ? 2 : 1;
      if (*text == 0) endedEarly = true;
      if (*text != expected) break;
      ++text;
      continue;
    }
    ++format;
    const bool longDouble = *format == u'l' && format[1] == u'f';
    if (longDouble) ++format;
    const ZkChar conversion = *format++;
    if (conversion != u'd' && conversion != u'f') break;
    text = SkipBlanks(text);
    if (*text == 0) {
      endedEarly = true;
      break;
    }
    bool ok = false;
    if (conversion == u'd') {
      int32_t value = 0;
      ok = ReadInt(text, value);
      if (ok) *va_arg(args, int32_t*) = value;
    } else {
      double value = 0;
      ok = ReadDouble(text, value);
      if (ok) *va_arg(args, double*) = value;
    }
    if (!ok) break;
    ++filled;
  }
  va_end(args);
  return (filled == 0 && endedEarly) ? -1 : filled;
}
