/*
 * Turns names made of arbitrary bytes into text that can be displayed or stored. SequenceLength is
 * the shared base: it measures the UTF-8 sequence at a position, and both TerminalText and IsUtf8
 * walk a text by its answer, the first passing over malformed bytes one at a time, the second
 * stopping at the first one. PercentEncoded looks at single bytes only and needs no decoding. No
 * state is kept between calls.
 */
#include "host/program/shown_names.h"

#include <cstddef>

namespace {

// In: text, a position. Out: the length of the well-formed UTF-8 sequence that starts there, 0
// when none does.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Leads C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so they
  // fall through to 0. For some leads the second byte has a narrower range: E0 80 is refused as
  // overlong, F4 90 as beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, and no byte past the end is
  // read.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Always three digits, so a digit that follows in the text cannot be taken for part of the escape:
// byte 0x1B gives \033.
void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t length = SequenceLength(text, at);
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      // A C1 control (U+0080 to U+009F) in UTF-8.
      AppendOctal(out, byte);
      AppendOctal(out, static_cast<unsigned char>(text[at + 1]));
      at += 2;
      continue;
    }
    // Whole multi-byte characters are copied together, so their continuation bytes never reach the
    // control test below. A stray byte from 0xA0 up is kept alone.
    if (length > 1 || (length == 0 && byte >= 0xA0)) {
      out.append(text.substr(at, length > 1 ? length : 1));
      at += length > 1 ? length : 1;
      continue;
    }
    ++at;
    switch (byte) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      // Doubled so that a name holding a backslash and an n differs from one holding a newline.
      case '\\':
        out += "\\\\";
        break;
      default:
        // The other C0 controls, DEL, and a lone byte 0x80 to 0x9F (a C1 control to a terminal
        // that reads bytes as Latin-1).
        if (byte < 0x20 || byte >= 0x7F) {
          AppendOctal(out, byte);
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string PercentEncoded(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A space becomes %20, and é in UTF-8 becomes %C3%A9.
    if (byte > ' ' && byte < 0x7F && byte != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}
