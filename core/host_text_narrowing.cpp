/*
 * Turns UTF-16 host text into UTF-8 in one pass that copies and counts together; both public
 * routines go through Narrow, and the quoting one compares the count it returns with its limit to
 * know whether the text was cut.
 */
#include "core/host_text_narrowing.h"

namespace pleiades {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t code) {
  auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

// Appends the characters of text to out while fewer than limit have been appended; gives the number
// of characters of the whole text.
std::size_t Narrow(const ZkChar* text, std::size_t limit, std::string& out) {
  std::size_t characters = 0;
  if (text == nullptr) return characters;
  for (const ZkChar* p = text; *p != 0; ++p, ++characters) {
    char32_t code = *p;
    // p[1] is readable since *p is not the terminator; a high surrogate at the very end meets the
    // zero there and is replaced.
    if (IsHighSurrogate(code) && IsLowSurrogate(p[1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
      code = kReplacement;
    }
    // Past the limit the loop still counts but out stops growing, so a huge value costs time, not
    // memory.
    if (characters < limit) AppendUtf8(out, code);
  }
  return characters;
}

}  // namespace

std::string NarrowHostText(const ZkChar* text) {
  std::string out;
  Narrow(text, static_cast<std::size_t>(-1), out);
  return out;
}

std::string QuotedHostText(const ZkChar* text) {
  std::string out = "\"";
  const std::size_t characters = Narrow(text, kQuotedCharacters, out);
  if (characters <= kQuotedCharacters) return out + "\"";
  return out + "...\" (" + std::to_string(characters) + " characters)";
}

}  // namespace pleiades
