// Numbers read from and written as text the same way whatever the locale.
#ifndef PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H
#define PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// In: text, with blanks around it allowed. Out: the decimal number it is, all of it; nothing otherwise.
inline std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// In: a number, the digits after the point. Out: its fixed-point text, all its digits however large
// it is (1e100 is a 1 and 100 zeros before the point); "nan" and "inf" as such.
inline std::string FixedText(double value, int decimals) {
  // A sign, the 309 digits of the largest double, the point and the decimals (6 when negative, as
  // for printf).
  std::string text(std::numeric_limits<double>::max_exponent10 + 3 + (decimals < 0 ? 6 : decimals), '\0');
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  text.resize(error == std::errc() ? static_cast<size_t>(end - text.data()) : 0);
  return text;
}

#endif  // PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H
