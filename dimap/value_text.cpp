/*
 * Interprets the short texts found in DIMAP values and prepares them for messages. Numbers are
 * trimmed, stripped of a plus sign and handed to std::from_chars, which must consume all that is
 * left. Units go through constant tables, CRS codes are rewritten to one short form where they are
 * recognised, and Quoted shortens long values by whole UTF-8 characters. The functions share no
 * mutable state and can be called in any order.
 */
#include "dimap/value_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace zkdimap {

// Numbers ----------------------------------------------------------------------------------------

std::string_view TrimXmlBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsXmlBlank(text[first])) ++first;
  while (end > first && IsXmlBlank(text[end - 1])) --end;
  // Text of blanks alone ends with first equal to end and gives an empty view. The result points
  // into the caller's text and lives no longer than it.
  return text.substr(first, end - first);
}

namespace {

// The digits part of a number: blanks trimmed and one '+' dropped (std::from_chars takes no '+').
std::string_view NumberPart(std::string_view text) {
  text = TrimXmlBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would be read as -5 once its plus is gone. The empty result makes
    // ParseWhole answer kNotANumber, as it does for a lone "+".
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};
  }
  return text;
}

template <typename T>
NumberStatus ParseWhole(std::string_view text, T& value) {
  text = NumberPart(text);
  if (text.empty()) return NumberStatus::kNotANumber;
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Tested before the check for leftover text, so a number too large is reported as out of range
  // even when other characters follow it.
  if (error == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
  // from_chars stops at the first character it cannot use: "12abc" leaves end at the 'a' and is
  // refused, not read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return NumberStatus::kNotANumber;
  value = parsed;
  return NumberStatus::kOk;
}

}  // namespace

NumberStatus ParseDouble(std::string_view text, double& value) {
  // ParseWhole accepts "inf" and writes it, so it gets a local variable; the caller's value stays
  // untouched until the finite check has passed.
  double parsed = 0.0;
  const NumberStatus status = ParseWhole(text, parsed);
  if (status != NumberStatus::kOk) return status;
  // from_chars also takes "inf" and "nan", which no DIMAP value may be.
  if (!std::isfinite(parsed)) return NumberStatus::kNotANumber;
  value = parsed;
  return NumberStatus::kOk;
}

// "2147483648" is one beyond the range and gives kOutOfRange; "12.0" gives kNotANumber because
// integer parsing stops at the dot.
NumberStatus ParseInt32(std::string_view text, int32_t& value) { return ParseWhole(text, value); }

// Units ------------------------------------------------------------------------------------------

namespace {

// Both the micro sign (U+00B5) and the Greek small mu (U+03BC) are written for "micro".
constexpr std::array<std::pair<std::string_view, double>, 14> kTimeUnits{{
    {"s", 1.0},
    {"sec", 1.0},
    {"second", 1.0},
    {"seconds", 1.0},
    {"ms", 1e3},
    {"millisecond", 1e3},
    {"milliseconds", 1e3},
    {"msec", 1e3},
    {"us", 1e6},
    {"\u00B5s", 1e6},
    {"\u03BCs", 1e6},
    {"microsecond", 1e6},
    {"microseconds", 1e6},
    {"usec", 1e6},
}};

constexpr std::array<std::pair<std::string_view, double>, 17> kLengthUnits{{
    {"m", 1.0},
    {"metre", 1.0},
    {"metres", 1.0},
    {"meter", 1.0},
    {"meters", 1.0},
    {"mm", 1e3},
    {"millimetre", 1e3},
    {"millimetres", 1e3},
    {"millimeter", 1e3},
    {"millimeters", 1e3},
    {"um", 1e6},
    {"\u00B5m", 1e6},
    {"\u03BCm", 1e6},
    {"micrometre", 1e6},
    {"micrometres", 1e6},
    {"micrometer", 1e6},
    {"micrometers", 1e6},
}};

// An exact, case-sensitive search from the front of the table; N is deduced, so tables of
// different lengths share it.
template <std::size_t N>
std::optional<double> Lookup(const std::array<std::pair<std::string_view, double>, N>& table, std::string_view unit) {
  const auto found =
      std::find_if(table.begin(), table.end(), [unit](const auto& entry) { return entry.first == unit; });
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<double> UnitsPerSecond(std::string_view unit) { return Lookup(kTimeUnits, unit); }

std::optional<double> UnitsPerMetre(std::string_view unit) { return Lookup(kLengthUnits, unit); }

std::optional<double> UnitsPerMetrePerSecond(std::string_view unit) {
  constexpr std::string_view kPerSecond = "/s";
  // A text no longer than the suffix is refused before the subtraction, which would otherwise
  // wrap. "um/s" passes and is looked up as "um", giving 1e6.
  if (unit.size() <= kPerSecond.size() || unit.substr(unit.size() - kPerSecond.size()) != kPerSecond) {
    return std::nullopt;
  }
  return UnitsPerMetre(unit.substr(0, unit.size() - kPerSecond.size()));
}

bool IsDegreeUnit(std::string_view unit) { return unit == "deg" || unit == "degree" || unit == "degrees"; }

// CRS codes --------------------------------------------------------------------------------------

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The size comparison guards std::equal, which would read past the end of a text shorter than
  // prefix.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values other than EOF, hence the casts for
           // bytes above 0x7F.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool AllDigits(std::string_view text) {
  // std::all_of is true for an empty range, so emptiness is tested apart: a code needs at least
  // one digit, while a version may be empty.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A version between the colons of a URN: digits and dots, or nothing.
bool IsVersion(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

}  // namespace

std::string NormalisedCrsCode(std::string_view code) {
  constexpr std::string_view kUrn = "urn:ogc:def:crs:epsg:";
  constexpr std::string_view kShort = "epsg:";
  std::string_view number;
  if (StartsWithIgnoringCase(code, kUrn)) {
    const std::string_view rest = code.substr(kUrn.size());
    const std::size_t colon = rest.find(':');
    // For "urn:ogc:def:crs:EPSG::32631" rest is ":32631", so the version is empty and the number
    // "32631". With "9.8:4326" the version is "9.8" and the number "4326".
    if (colon == std::string_view::npos || !IsVersion(rest.substr(0, colon))) return std::string(code);
    number = rest.substr(colon + 1);
  } else if (StartsWithIgnoringCase(code, kShort)) {
    number = code.substr(kShort.size());
  } else {
    return std::string(code);
  }
  // What is not purely a number, such as "EPSG:4326+5773", goes back as it came, with its original
  // letter case.
  if (!AllDigits(number)) return std::string(code);
  return "epsg:" + std::string(number);
}

// Quoting ----------------------------------------------------------------------------------------

namespace {

// UTF-8 continuation bytes have the top bits 10; any other byte is counted as the start of a
// character.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string Quoted(std::string_view utf8, std::string_view open, std::string_view close) {
  // The byte where character kQuotedCharacters + 1 starts, if there is one.
  std::size_t characters = 0;
  std::size_t cut = utf8.size();
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (!StartsCharacter(utf8[at])) continue;
    // Reached only at the start of a 65th character, so a value of exactly 64 is quoted whole and
    // a cut never splits a sequence.
    if (characters == kQuotedCharacters) {
      cut = at;
      break;
    }
    ++characters;
  }
  std::string quoted(open);
  if (cut == utf8.size()) return quoted.append(utf8).append(close);
  // Counting resumes at cut, whose character is not yet included: 64 before it and one from it on
  // make 65.
  std::size_t length = characters;
  for (std::size_t at = cut; at < utf8.size(); ++at) length += StartsCharacter(utf8[at]) ? 1 : 0;
  return quoted.append(utf8.substr(0, cut))
      .append("...")
      .append(close)
      .append(" (")
      .append(std::to_string(length))
      .append(" characters)");
}

}  // namespace zkdimap
