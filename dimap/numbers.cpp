/*
 * Both parsers share one template that trims the text, drops a leading plus and accepts only what
 * std::from_chars consumes to its last character; ParseDouble then refuses values that are not
 * finite.
 */
#include "dimap/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zkdimap {

std::string_view TrimXmlBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsXmlBlank(text[first])) ++first;
  while (end > first && IsXmlBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

namespace {

// The digits part of a number: blanks trimmed and one '+' dropped (std::from_chars takes no '+').
std::string_view NumberPart(std::string_view text) {
  text = TrimXmlBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // A second sign after the dropped plus is refused here; otherwise "+-5" would read as -5. The
    // empty view makes ParseWhole answer kNotANumber.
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
  if (error == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
  // Leftover text fails the whole value: "12.5" read as an integer stops at the dot, so it is not
  // taken as 12.
  if (error != std::errc() || end != text.data() + text.size()) return NumberStatus::kNotANumber;
  // Written only after every check, so a failed read leaves the caller's value alone.
  value = parsed;
  return NumberStatus::kOk;
}

}  // namespace

NumberStatus ParseDouble(std::string_view text, double& value) {
  double parsed = 0.0;
  const NumberStatus status = ParseWhole(text, parsed);
  if (status != NumberStatus::kOk) return status;
  // from_chars also takes "inf" and "nan", which no DIMAP value may be.
  if (!std::isfinite(parsed)) return NumberStatus::kNotANumber;
  value = parsed;
  return NumberStatus::kOk;
}

NumberStatus ParseInt32(std::string_view text, int32_t& value) { return ParseWhole(text, value); }

}  // namespace zkdimap
