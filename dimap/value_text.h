// The text of DIMAP values: numbers read whatever the process locale, the units their attributes
// name, coordinate reference system codes, and values quoted into messages.
#ifndef PLEIADES_DIMAP_VALUE_TEXT_H
#define PLEIADES_DIMAP_VALUE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zkdimap {

// Numbers ----------------------------------------------------------------------------------------
// Decimal numbers of element text, read the same whatever the process locale.

enum class NumberStatus { kOk, kNotANumber, kOutOfRange };

// Reads all of text (XML blanks around it allowed, one leading '+' allowed) as a finite double.
// value is written only on kOk; kOutOfRange for a magnitude a double cannot hold.
NumberStatus ParseDouble(std::string_view text, double& value);

// Reads all of text (XML blanks around it allowed, one leading '+' allowed) as a decimal integer.
// value is written only on kOk; kOutOfRange beyond the 32-bit signed range.
NumberStatus ParseInt32(std::string_view text, int32_t& value);

// The blanks of XML (space, tab, CR, LF): what may surround a number, and what separates the numbers
// of a list.
inline bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// text without the XML blanks around it (which a pretty-printed document may leave in an element).
std::string_view TrimXmlBlanks(std::string_view text);

// Units ------------------------------------------------------------------------------------------
// The unit attributes of DIMAP values: how many of a unit make one second or one metre.

// Units of one second for a time unit (s, ms, microsecond, us, µs and their spellings); none for
// any other text. A value in that unit divided by the result is in seconds (1000 for "ms").
std::optional<double> UnitsPerSecond(std::string_view unit);

// Units of one metre for a length unit (m, mm, micrometer, um, µm and their spellings); none for
// any other text. A value in that unit divided by the result is in metres (1e6 for "um").
std::optional<double> UnitsPerMetre(std::string_view unit);

// Units of one metre per second for a speed unit: a length unit of UnitsPerMetre followed by "/s".
std::optional<double> UnitsPerMetrePerSecond(std::string_view unit);

// True when unit names degrees ("deg", "degree", "degrees").
bool IsDegreeUnit(std::string_view unit);

// CRS codes --------------------------------------------------------------------------------------
// Coordinate reference system codes as the rest of the system takes them.

// "epsg:N" for an EPSG code written as a URN (urn:ogc:def:crs:EPSG::N, also with a version between
// the last two colons) or as EPSG:N (letters in any case); any other code unchanged.
std::string NormalisedCrsCode(std::string_view code);

// Quoting ----------------------------------------------------------------------------------------
// A value of a document quoted into a message, at most kQuotedCharacters of it: a document may hold
// megabytes in one element, and a message is read by a person, stored and passed on.

// The most characters of a value a message quotes.
inline constexpr std::size_t kQuotedCharacters = 64;

// utf8 between open and close: whole when it has at most kQuotedCharacters characters (a character
// is a UTF-8 sequence), else its first kQuotedCharacters characters and "..." before close, followed
// by its full length: "'12345...' (60000000 characters)".
std::string Quoted(std::string_view utf8, std::string_view open = "'", std::string_view close = "'");

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_VALUE_TEXT_H
