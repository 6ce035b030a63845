/*
 * Turns doubles into text with std::to_chars, which ignores the locale and writes no terminating
 * null, so the strings are cut at the returned end pointer.
 */
#include "tools/simulator/number_text.h"

#include <charconv>

namespace simulator {

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string SignificantText(double value, int digits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

std::string FixedText(double value, int decimals) {
  // The largest double has 309 digits before the point, so 400 characters still leave room for a
  // sign, the point and 89 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace simulator
