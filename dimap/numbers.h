// Decimal numbers of element text, read the same whatever the process locale.
#ifndef PLEIADES_DIMAP_NUMBERS_H
#define PLEIADES_DIMAP_NUMBERS_H

#include <cstdint>
#include <string_view>

namespace zkdimap {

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

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_NUMBERS_H
