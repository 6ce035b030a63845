#include "dimap/xml_parse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "dimap/value_text.h"

namespace zkdimap {

namespace {

thread_local std::size_t allocatedOnThisThread = 0;

void* CountingAllocate(std::size_t size) {
  allocatedOnThisThread += size;
  return std::malloc(size);
}

void Deallocate(void* block) { std::free(block); }

// Installed when the library is loaded, before any parse; malloc and free are pugixml's own defaults.
struct CountingAllocator {
  CountingAllocator() { pugi::set_memory_management_functions(CountingAllocate, Deallocate); }
};

const CountingAllocator installed;

}  // namespace

std::size_t PugixmlBytesAllocatedOnThisThread() { return allocatedOnThisThread; }

pugi::xml_parse_result Parse(std::string_view bytes, pugi::xml_document& xml) {
  return xml.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
}

pugi::xml_parse_result ParseInPlace(DocumentBytes& bytes, pugi::xml_document& xml) {
  return xml.load_buffer_inplace(bytes.data.get(), bytes.size, kParseOptions, pugi::encoding_auto);
}

namespace {

std::size_t ErrorOffset(const pugi::xml_parse_result& result) {
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
}

// One character of a document as pugixml reads it: the bytes it takes in the file, and in the UTF-8
// text that pugixml parses and counts its offsets in. A unit that pugixml drops (a lone surrogate in
// UTF-16) takes no parsed bytes and is no character.
struct Character {
  char32_t code = 0;
  std::size_t fileBytes = 0;
  std::size_t parsedBytes = 0;
  bool isCharacter = true;
};

std::size_t Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

char32_t Unit(std::string_view bytes, std::size_t at, std::size_t size, bool bigEndian) {
  char32_t unit = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : size - 1 - i)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

// The UTF-8 sequence at bytes[at]: its lead byte's length, cut short at the first byte that does not
// continue it. pugixml takes UTF-8 as it is, so each sequence is one character whatever it holds.
Character Utf8Character(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  std::size_t taken = 1;
  while (taken < length && at + taken < bytes.size() &&
         (static_cast<unsigned char>(bytes[at + taken]) & 0xC0) == 0x80) {
    code = (code << 6) | (static_cast<unsigned char>(bytes[at + taken]) & 0x3Fu);
    ++taken;
  }
  return {code, taken, taken, true};
}

// Calls visit with each character of document in the encoding pugixml detected, in order, while
// visit returns true. The decoding follows pugixml's own: UTF-16 pairs joined and lone surrogates
// dropped, every UTF-32 unit and Latin-1 byte a character, trailing bytes short of a unit ignored.
template <typename Visit>
void ForEachCharacter(std::string_view document, pugi::xml_encoding encoding, Visit&& visit) {
  const bool bigEndian = encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
  switch (encoding) {
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be:
      for (std::size_t at = 0; at + 2 <= document.size();) {
        const char32_t unit = Unit(document, at, 2, bigEndian);
        Character c{unit, 2, Utf8Length(unit), true};
        if (unit >= 0xD800 && unit <= 0xDFFF) {
          const char32_t next = at + 4 <= document.size() ? Unit(document, at + 2, 2, bigEndian) : 0;
          if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            c = {0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), 4, 4, true};
          } else {
            c = {unit, 2, 0, false};
          }
        }
        if (!visit(c)) return;
        at += c.fileBytes;
      }
      return;
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be:
      for (std::size_t at = 0; at + 4 <= document.size(); at += 4) {
        const char32_t unit = Unit(document, at, 4, bigEndian);
        if (!visit(Character{unit, 4, Utf8Length(unit), true})) return;
      }
      return;
    case pugi::encoding_latin1:
      for (const char byte : document) {
        const auto code = static_cast<unsigned char>(byte);
        if (!visit(Character{code, 1, Utf8Length(code), true})) return;
      }
      return;
    default:  // UTF-8, parsed as it is
      for (std::size_t at = 0; at < document.size();) {
        const Character c = Utf8Character(document, at);
        if (!visit(c)) return;
        at += c.fileBytes;
      }
      return;
  }
}

// The length of the text pugixml parsed from document, in which its offsets count.
std::size_t ParsedLength(const pugi::xml_parse_result& result, std::string_view document) {
  if (result.encoding == pugi::encoding_utf8) return document.size();
  std::size_t length = 0;
  ForEachCharacter(document, result.encoding, [&](const Character& c) {
    length += c.parsedBytes;
    return true;
  });
  return length;
}

}  // namespace

TextPosition ErrorPosition(const pugi::xml_parse_result& result, std::string_view document) {
  const std::size_t offset = ErrorOffset(result);
  TextPosition position;
  std::size_t parsed = 0;
  bool first = true;
  bool afterCarriageReturn = false;
  ForEachCharacter(document, result.encoding, [&](const Character& c) {
    if (parsed + c.parsedBytes > offset) return false;  // the character the parse stopped at
    parsed += c.parsedBytes;
    position.byte += c.fileBytes;
    if (!c.isCharacter) return true;
    const bool byteOrderMark = first && c.code == 0xFEFF;  // no character of the text
    first = false;
    if (byteOrderMark) return true;
    const bool lineFeedOfCrLf = afterCarriageReturn && c.code == U'\n';  // the line ended at its CR
    afterCarriageReturn = c.code == U'\r';
    if (lineFeedOfCrLf) return true;
    if (c.code == U'\n' || c.code == U'\r') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
    return true;
  });
  return position;
}

bool ErrorIsAtTheEnd(const pugi::xml_parse_result& result, std::string_view document) {
  // With no element at all there is nothing a longer file would have finished.
  if (result.status == pugi::status_no_document_element) return false;
  const std::size_t length = ParsedLength(result, document);
  return length > 0 && result.offset >= 0 && ErrorOffset(result) + 1 >= length;
}

void ThrowParseError(const pugi::xml_parse_result& result, std::string_view document, const std::string& path) {
  const TextPosition at = ErrorPosition(result, document);
  std::string message = "malformed XML in DIMAP document " + path + ": " + result.description() + " at byte " +
                        std::to_string(at.byte) + " (line " + std::to_string(at.line) + ", column " +
                        std::to_string(at.column) + ")";
  if (ErrorIsAtTheEnd(result, document)) message += ", the end of the file: the document is cut short";
  throw std::runtime_error(message);
}

pugi::xml_node DimapRoot(const pugi::xml_document& xml, const std::string& path) {
  const pugi::xml_node root = xml.document_element();
  if (std::strcmp(root.name(), "Dimap_Document") != 0) {
    throw std::runtime_error("not a DIMAP document: " + path + " has the root element " +
                             Quoted(root.name(), "<", ">") + ", not <Dimap_Document>");
  }
  return root;
}

}  // namespace zkdimap
