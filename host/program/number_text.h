// Numbers read from and written as text the same way whatever the locale.
#ifndef PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H
#define PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H

#include <charconv>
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

// In: a number, the digits after the point. Out: its fixed-point text ("nan" and "inf" as such).
inline std::string FixedText(double value, int decimals) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

#endif  // PLEIADES_HOST_PROGRAM_NUMBER_TEXT_H
