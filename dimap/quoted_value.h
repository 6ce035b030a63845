// A value of a document quoted into a message, at most kQuotedCharacters of it: a document may hold
// megabytes in one element, and a message is read by a person, stored and passed on.
#ifndef PLEIADES_DIMAP_QUOTED_VALUE_H
#define PLEIADES_DIMAP_QUOTED_VALUE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zkdimap {

// The most characters of a value a message quotes.
inline constexpr std::size_t kQuotedCharacters = 64;

// utf8 between open and close: whole when it has at most kQuotedCharacters characters (a character
// is a UTF-8 sequence), else its first kQuotedCharacters characters and "..." before close, followed
// by its full length: "'12345...' (60000000 characters)".
std::string Quoted(std::string_view utf8, std::string_view open = "'", std::string_view close = "'");

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_QUOTED_VALUE_H
