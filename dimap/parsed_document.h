// What an open PleiadesDimapDocument holds: the bytes of its file and their one parse.
#ifndef PLEIADES_DIMAP_PARSED_DOCUMENT_H
#define PLEIADES_DIMAP_PARSED_DOCUMENT_H

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dimap/file_bytes.h"
#include "platform/dimap_library.h"

enum class PleiadesProfile { kPhr, kPneo };

struct PleiadesDimapDocument::Parsed {
  std::string path;              // the file name as the OS took it, for messages
  zkdimap::DocumentBytes bytes;  // the file; the parse was made in place and points into it
  // The file's bytes as read, before the parse changed them, kept only when the file's identity is not
  // settled: what a later open compares the file with before it takes this parse again
  // (document_cache.h). Empty otherwise.
  zkdimap::DocumentBytes original;
  zkdimap::FileIdentity identity;  // the file when it was opened for this parse
  // The profile the root node read of the same open file, when one did: what a later root node of an
  // unchanged file gives without reading it.
  std::optional<std::wstring> rootProfile;
  pugi::xml_document xml;
  pugi::xml_node root;  // Dimap_Document
  PleiadesProfile profile = PleiadesProfile::kPhr;
  std::size_t memory = 0;  // what this parse holds: its buffers and pugixml's nodes
  bool handedOut = false;  // taken again from the kept parses once; never kept again
  // False for a parse a root node made, until the factory accepts it as a document of its profile;
  // only an accepted parse is handed out as a document or kept.
  bool accepted = true;
};

namespace zkdimap {

// The profile of that name, case ignored in ASCII; nothing for any other name.
std::optional<PleiadesProfile> ProfileNamed(std::wstring_view name);

// The whole of file (what was read of it and the rest) parsed in place, the parse counted and what it
// holds measured; the root and profile are left for the caller. result tells whether the bytes
// parsed; when they did not, the parse is of no use and the bytes are changed (a copy as read is in
// original when the file's identity is not settled).
std::unique_ptr<PleiadesDimapDocument::Parsed> ParseWholeFile(std::string path, DocumentFile& file,
                                                              pugi::xml_parse_result& result);

// Counts one library operation (each one the test interface counts begins with this); throws the
// failure that zkdimap_test_FailOperation chose for it (dimap_testing.h).
void CountOperation();

// Runs read() and gives any runtime error it throws the name of the document it is about.
template <typename Read>
auto InDocument(const std::string& path, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("DIMAP document " + path + ": " + error.what());
  }
}

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_PARSED_DOCUMENT_H
