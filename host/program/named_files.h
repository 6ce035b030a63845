// The files a product document names (its image tiles, RPC model, masks, preview, icon, lineage,
// look-up tables, style sheet and other components) and whether the delivery holds each: present
// with its size, or missing and why. A name is taken relative to the document's folder; an absolute
// name, or one whose ".." leads out of that folder, is reported as it is written and never looked at.
// Nothing named is opened: a present file is one that stat finds to be a regular file, or, for a
// document read from an archive, a regular member of that archive (and only that: a real folder
// called "order.zip!" is not the archive's).
#ifndef PLEIADES_HOST_PROGRAM_NAMED_FILES_H
#define PLEIADES_HOST_PROGRAM_NAMED_FILES_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/program/delivery.h"

namespace pugi {
class xml_document;
}

// What a named file is to its product.
enum class NamedFileRole { kTile, kRpcModel, kMask, kPreview, kIcon, kLineage, kLookUpTable, kStyleSheet, kComponent };

// "tile", "rpcModel", "mask", "preview", "icon", "lineage", "lookUpTable", "styleSheet", "component".
const char* NamedFileRoleName(NamedFileRole role);
// The same in words: "tile", "RPC model", "mask", ..., "look-up table", "style sheet", "component".
const char* NamedFileRoleWords(NamedFileRole role);

struct NamedFile {
  std::filesystem::path path;  // beside the document (as the file is on disk); the name as written when refused
  NamedFileRole role = NamedFileRole::kComponent;
  bool present = false;      // a regular file is there
  std::uintmax_t bytes = 0;  // its size, when present
  std::string reason;        // not present: why ("no such file", "not a regular file", "outside ...")
};

struct NamedFiles {
  bool read = false;             // the document was read; false: nothing is known of its files
  std::string unreadable;        // why the document could not be read, when it could not
  std::vector<NamedFile> files;  // in the order the document first names each, each file once

  std::size_t Count(NamedFileRole role) const;
  // The tiles that are not present.
  std::size_t MissingTiles() const;
  // The files of other roles that are not present.
  std::size_t MissingOthers() const;
};

// A name as a product document writes it, taken by the rule above: the file it names beside the
// document (on disk, or a member of the same archive), or, for an absolute name or one whose ".."
// leads out of the document's folder, the name as written and why it is never looked at. Whatever
// else reads a file a document names (the geometry check's RPC model) takes the name by this rule too.
struct NamedPath {
  DeliveryFile file;           // beside the document; none when refused
  std::filesystem::path path;  // how the outputs name it: the file's, or the name as written when refused
  std::string refused;         // why it is not looked at; "" for a name inside the document's folder
};
NamedPath NamedPathOf(const DeliveryFile& document, std::string_view name);

// In: the bytes of a DIMAP document (parsed in place), the document as the user named it (on disk,
// or a member of an archive). Out: the files it names, each looked for beside it. Bytes that do not
// parse name no file.
NamedFiles NamedFilesOf(std::string& bytes, const DeliveryFile& document);

// The same of a document parsed already, with its processing instructions (pugi::parse_pi); parsed
// false: the parse failed, and no file is named.
NamedFiles NamedFilesOf(const pugi::xml_document& xml, bool parsed, const DeliveryFile& document);

// In: a DIMAP document. Out: NamedFilesOf its bytes (of an archive's member, of its extracted copy),
// read through user_file.h; unreadable set when it cannot be read.
NamedFiles ReadNamedFiles(const DeliveryFile& document);

// The JSON member files: an array of {path, role, present, bytes (present), reason (not present)},
// with pathBytes beside a path that is not UTF-8; null when the document was not read.
nlohmann::ordered_json NamedFilesJson(const NamedFiles& files);

// "2 of 4 tiles missing" and the like for one scene: what is missing, in words; "" when nothing is.
std::string MissingText(const NamedFiles& files);

// One line a file that is not present: indent, "missing ", the role in words, the path and why
// ("  missing tile ORDER/IMG_1/IMG_R1C2.JP2: no such file"), each ending in a newline, the names as
// a terminal shows them.
std::string MissingLines(const NamedFiles& files, const std::string& indent);

#endif  // PLEIADES_HOST_PROGRAM_NAMED_FILES_H
