// The parses the library keeps between calls, so that a scene's document is parsed once although
// the validity test and the extraction each open it.
//
// A document that the factory parsed leaves its parse here when it is released (kept documents).
// A later DocumentOpenWithType of the same path and type takes that parse back instead of parsing
// again, but only when the file, read again through the descriptor of that open, holds exactly
// the bytes that were parsed. A kept parse is handed out once: the document it goes to releases it
// for good, so a scene is never served from a parse older than its previous open. The cache is
// shared by every thread under one lock, holds at most kKeptParses parses of at most kKeptBytes
// document bytes in all (the oldest go first), and never does I/O or parsing under its lock.
#ifndef PLEIADES_DIMAP_DOCUMENT_CACHE_H
#define PLEIADES_DIMAP_DOCUMENT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dimap/file_bytes.h"
#include "dimap/parsed_document.h"

namespace zkdimap {

inline constexpr std::size_t kKeptParses = 4;
inline constexpr std::size_t kKeptBytes = kMaxDocumentBytes;

// Keeps the parse of a document being released, when it was parsed by its own open and still has
// the bytes it was parsed from. Never throws: a parse that cannot be kept is released.
void KeepParse(std::unique_ptr<PleiadesDimapDocument::Parsed> parsed) noexcept;

// The kept parse of path for profile, taken out of the cache, when file holds exactly its bytes;
// null otherwise. A kept parse of that path and profile that the file no longer matches is released.
// Throws what reading the file throws.
std::unique_ptr<PleiadesDimapDocument::Parsed> TakeKeptParse(const std::string& path, PleiadesProfile profile,
                                                             const DocumentFile& file);

// Releases every kept parse.
void ReleaseKeptParses() noexcept;

// Whole-document parses made since the process started, and kept parses handed out; for the tests.
int64_t DocumentsParsed();
void CountDocumentParsed();
int64_t KeptParsesReused();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_DOCUMENT_CACHE_H
