/*
 * Reduces an EPSG code in URN or short form to "epsg:" and its digits. Text that fails a check
 * comes back unchanged, so a caller gets no error signal.
 */
#include "dimap/crs_code.h"

#include <algorithm>
#include <cctype>

namespace zkdimap {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The size test comes first because std::equal reads prefix.size() characters of text.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool AllDigits(std::string_view text) {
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
    // For "urn:ogc:def:crs:EPSG::32631" rest is ":32631": colon is 0, the version is empty and
    // number becomes "32631".
    if (colon == std::string_view::npos || !IsVersion(rest.substr(0, colon))) return std::string(code);
    number = rest.substr(colon + 1);
  } else if (StartsWithIgnoringCase(code, kShort)) {
    number = code.substr(kShort.size());
  } else {
    return std::string(code);
  }
  // An empty number or a further colon ends here; leading zeros pass and are kept.
  if (!AllDigits(number)) return std::string(code);
  return "epsg:" + std::string(number);
}

}  // namespace zkdimap
