// The parses the library keeps between calls, so that a scene's document is read and parsed once
// although the validity test and the extraction each open it.
//
// A document that the factory parsed leaves its parse here when it is released (kept documents).
// A later open of the same path takes that parse back instead of reading and parsing again, but only
// when the file is unchanged: when it is the same file with the same size and times as when it was
// parsed, and those times were settled then (file_bytes.h), a root node takes it after one stat of the
// path, without opening the file; otherwise the factory reads the file through the descriptor of its
// open and takes the parse only when the file holds exactly the bytes that were parsed. A kept parse
// is handed out once: the document it goes to releases it for good, so a scene is never served from a
// parse older than its previous open. The cache is shared by every thread under one lock, holds at
// most kKeptParses parses holding at most kKeptMemory in all (their buffers and pugixml's nodes, as
// allocated; the oldest go first), and never does I/O or parsing under its lock.
#ifndef PLEIADES_DIMAP_DOCUMENT_CACHE_H
#define PLEIADES_DIMAP_DOCUMENT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dimap/file_bytes.h"
#include "dimap/parsed_document.h"

namespace zkdimap {

inline constexpr std::size_t kKeptParses = 4;
inline constexpr std::size_t kKeptMemory = std::size_t{128} << 20;

// Keeps the parse of a document being released, when it was parsed by its own open (not handed out)
// and can be told unchanged later (by a settled identity or by the bytes it was parsed from), and is
// no larger than kKeptMemory. Never throws: a parse that cannot be kept is released.
void KeepParse(std::unique_ptr<PleiadesDimapDocument::Parsed> parsed) noexcept;

// The kept parse of path for profile, taken out of the cache, when file holds exactly its bytes;
// null otherwise. A kept parse of that path and profile that the file no longer matches is released.
// Throws what reading the file throws.
std::unique_ptr<PleiadesDimapDocument::Parsed> TakeKeptParse(const std::string& path, PleiadesProfile profile,
                                                             const DocumentFile& file);

// The kept parse of path, taken out of the cache, when the root node of the open that made it read its
// profile, its identity was settled, and the file at path now (one stat) is the same file with the
// same size and times; null otherwise, without a look at the file when nothing of path is kept.
std::unique_ptr<PleiadesDimapDocument::Parsed> TakeUnchangedKeptParse(const std::string& path) noexcept;

// The kept parse of path that a root node may take, taken out of the cache, when the file that root
// node opened, read whole into bytes, is the one parsed: its bytes are exactly those parsed, or its
// identity was settled and is the same. Null otherwise. Counted as reused by the factory that takes it.
std::unique_ptr<PleiadesDimapDocument::Parsed> TakeKeptParseOfBytes(const std::string& path, std::string_view bytes,
                                                                    const FileIdentity& identity) noexcept;

// Releases every kept parse.
void ReleaseKeptParses() noexcept;

// Whole-document parses made since the process started, and kept parses handed out; for the tests.
int64_t DocumentsParsed();
void CountDocumentParsed();
int64_t KeptParsesReused();
void CountKeptParseReused();
// What the kept parses hold now, counted as for kKeptMemory.
std::size_t KeptMemory();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_DOCUMENT_CACHE_H
