/*
 * Shortens long text for messages, cutting only where a character starts so that no UTF-8 sequence
 * is split.
 */
#include "dimap/quoted_value.h"

namespace zkdimap {

namespace {

// Continuation bytes have the top bits 10, so a two-byte letter counts once.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string Quoted(std::string_view utf8, std::string_view open, std::string_view close) {
  // The byte where character kQuotedCharacters + 1 starts, if there is one.
  std::size_t characters = 0;
  // Stays at the size when no character 65 starts, so exactly 64 characters are quoted whole.
  std::size_t cut = utf8.size();
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (!StartsCharacter(utf8[at])) continue;
    if (characters == kQuotedCharacters) {
      cut = at;
      break;
    }
    ++characters;
  }
  std::string quoted(open);
  if (cut == utf8.size()) return quoted.append(utf8).append(close);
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
