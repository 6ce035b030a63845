/*
 * Finds the files a DIMAP document names in href attributes and reports for each its size or why
 * it is not there. ReadNamedFiles loads the bytes and NamedFilesOf parses them; Walk then hands
 * the elements that have a role to a Collector, which resolves names through NamedPathOf, drops
 * repeats and asks Lookup about the rest. The seen paths and folder listings last for one
 * document. The resulting NamedFiles feeds the counts, the JSON and the missing-file text.
 */
#include "host/program/named_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include <pugixml.hpp>

#include "host/program/archive_reader.h"
#include "host/program/delivery_kind.h"
#include "host/program/delivery_tally.h"
#include "host/program/shown_names.h"
#include "host/program/user_file.h"

namespace fs = std::filesystem;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool Within(const pugi::xml_node& node, std::string_view ancestor) {
  for (pugi::xml_node above = node.parent(); above; above = above.parent()) {
    if (ancestor == above.name()) return true;
  }
  return false;
}

// A Component's path: what the component is, by its title and content ("RPC Model" / "Geoposition
// Model", "Cloud_Cotation Mask" / "GML MASK", "LUT" / "Look Up Table", "Lineage Information") and
// by where it is named.
NamedFileRole ComponentRole(const pugi::xml_node& path) {
  // An absent child reads as an empty string, so a component without title or content is still
  // placed by its ancestors. The first match wins: a title "RPC" inside Quality_Mask gives kMask.
  const pugi::xml_node component = path.parent();
  const std::string title = UpperAscii(component.child_value("COMPONENT_TITLE"));
  const std::string content = UpperAscii(component.child_value("COMPONENT_CONTENT"));
  if (Contains(content, "MASK") || Contains(title, "MASK") || Within(path, "Quality_Mask")) return NamedFileRole::kMask;
  if (Contains(title, "RPC") || Within(path, "Rational_Function_Model")) return NamedFileRole::kRpcModel;
  // The title must equal LUT in full, since a search for those letters would also match a title
  // such as "RESOLUTION".
  if (Contains(content, "LOOK UP") || Contains(content, "LOOK-UP") || title == "LUT") {
    return NamedFileRole::kLookUpTable;
  }
  if (Contains(content, "LINEAGE") || Within(path, "Processing_Lineage") || Within(path, "Dataset_Sources")) {
    return NamedFileRole::kLineage;
  }
  return NamedFileRole::kComponent;
}

// Nullopt makes Walk skip the element's href. The exact names are tested before the suffix because
// they too end in _PATH and would otherwise become kComponent.
std::optional<NamedFileRole> ElementRole(const pugi::xml_node& element) {
  const std::string_view name = element.name();
  if (name == "DATA_FILE_PATH") return NamedFileRole::kTile;
  if (name == "DATASET_QL_PATH") return NamedFileRole::kPreview;
  if (name == "DATASET_TN_PATH") return NamedFileRole::kIcon;
  if (name == "COMPONENT_PATH") return ComponentRole(element);
  if (name.ends_with("_PATH")) return NamedFileRole::kComponent;
  return std::nullopt;
}

// The href of an xml-stylesheet processing instruction: `type="text/xsl" href="LIBRARY/STYLE.XSL"`.
std::string StyleSheetHref(std::string_view value) {
  const size_t at = value.find("href=");
  // Guards the read of the quote at at + 5. In the example above "href=" starts at 16, the quote
  // is at 21 and the closing quote at 39, so the name has 39 - 16 - 6 = 17 characters.
  if (at == std::string_view::npos || at + 5 >= value.size()) return "";
  const char quote = value[at + 5];
  if (quote != '"' && quote != '\'') return "";
  const size_t end = value.find(quote, at + 6);
  if (end == std::string_view::npos) return "";
  return std::string(value.substr(at + 6, end - at - 6));
}

// Looks the named files up on disk; a folder's names are listed once, for the names that differ in
// case only (deliveries made elsewhere may differ in case from what their documents say).
class Lookup {
 public:
  void Look(NamedFile& file, const DeliveryFile& where) {
    // A document read from an archive names the archive's members, never files on disk: the archive
    // says their sizes.
    if (const std::optional<ArchiveMemberName>& member = where.Member()) {
      if (const std::optional<std::uint64_t> size = ArchivedMemberSize(member->archive, member->member)) {
        file.present = true;
        file.bytes = static_cast<std::uintmax_t>(*size);
      } else {
        file.reason = "no such file";
      }
      return;
    }
    LookOnDisk(file);
  }

 private:
  void LookOnDisk(NamedFile& file) {
    struct stat status {};
    if (stat(file.path.c_str(), &status) != 0) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) {
        // A name that is not there gets a second try in the folder's own spelling. The recursion
        // ends after that, because SameButCase returns nothing once the listed name equals the one
        // asked for, as with a link whose target is gone.
        if (const std::optional<fs::path> other = SameButCase(file.path)) {
          file.path = *other;
          LookOnDisk(file);
          return;
        }
        file.reason = "no such file";
      } else {
        file.reason = std::strerror(error);
      }
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      file.reason = "not a regular file";
      return;
    }
    file.present = true;
    file.bytes = static_cast<std::uintmax_t>(status.st_size);
  }

  // Only the last part of the path is matched without case. For img.tif in a folder that lists
  // IMG.TIF, both give the key IMG.TIF and the listed spelling is returned.
  std::optional<fs::path> SameButCase(const fs::path& path) {
    const fs::path folder = path.parent_path();
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
      std::map<std::string, std::string> names;
      std::error_code error;
      // An empty folder stands for the current directory, hence ".". A folder that cannot be
      // opened leaves an empty map, cached like the others, so its names are not found.
      for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
           !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        names.emplace(UpperAscii(name), name);
      }
      found = folders_.emplace(folder, std::move(names)).first;
    }
    const auto name = found->second.find(UpperAscii(path.filename().string()));
    if (name == found->second.end() || name->second == path.filename().string()) return std::nullopt;
    return folder / name->second;
  }

  std::map<fs::path, std::map<std::string, std::string>> folders_;
};

class Collector {
 public:
  explicit Collector(const DeliveryFile& document) : document_(document) {}

  // The first naming of a path decides its role and its place in the list. A refused name is
  // listed too, with its reason and without a lookup, so it counts as missing.
  void Add(const std::string& name, NamedFileRole role) {
    if (name.empty() || Contains(name, "://")) return;  // nothing, or a web address
    NamedFile file;
    DeliveryFile beside;
    file.role = role;
    NamedPath named = NamedPathOf(document_, name);
    beside = std::move(named.file);
    file.path = std::move(named.path);
    file.reason = std::move(named.refused);
    if (!seen_.insert(file.path).second) return;  // named before (an RPC model is named twice)
    if (file.reason.empty()) lookup_.Look(file, beside);
    files_.push_back(std::move(file));
  }

  std::vector<NamedFile> Take() { return std::move(files_); }

 private:
  DeliveryFile document_;
  std::set<fs::path> seen_;
  std::vector<NamedFile> files_;
  Lookup lookup_;
};

// Goes depth first in document order, which fixes the order of the list. The node passed in is not
// tested itself, only what lies below it.
void Walk(const pugi::xml_node& node, Collector& collector) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (const pugi::xml_attribute href = child.attribute("href")) {
      if (const std::optional<NamedFileRole> role = ElementRole(child)) collector.Add(href.value(), *role);
    }
    Walk(child, collector);
  }
}

}  // namespace

// Both refusals rest on the text alone. Normalising comes first: "a/../b.tif" becomes "b.tif" and
// is accepted, while "a/../../b.tif" becomes "../b.tif" and is refused.
NamedPath NamedPathOf(const DeliveryFile& document, std::string_view name) {
  const fs::path written(name);
  const fs::path normal = written.lexically_normal();
  if (written.is_absolute()) {
    return {{}, written, "an absolute name, not looked at: the files of a product lie beside its document"};
  }
  if (!normal.empty() && *normal.begin() == "..") {
    return {{}, written, "leads out of the document's folder, not looked at"};
  }
  DeliveryFile beside = document.Beside(normal);
  // Normalised so that "./A.TIF" and "A.TIF" give one path, by which Collector recognises repeats.
  // It has to be taken before beside is moved from.
  fs::path shown = beside.Shown().lexically_normal();
  return {std::move(beside), std::move(shown), ""};
}

const char* NamedFileRoleName(NamedFileRole role) {
  switch (role) {
    case NamedFileRole::kTile:
      return "tile";
    case NamedFileRole::kRpcModel:
      return "rpcModel";
    case NamedFileRole::kMask:
      return "mask";
    case NamedFileRole::kPreview:
      return "preview";
    case NamedFileRole::kIcon:
      return "icon";
    case NamedFileRole::kLineage:
      return "lineage";
    case NamedFileRole::kLookUpTable:
      return "lookUpTable";
    case NamedFileRole::kStyleSheet:
      return "styleSheet";
    case NamedFileRole::kComponent:
      break;
  }
  return "component";
}

const char* NamedFileRoleWords(NamedFileRole role) {
  switch (role) {
    case NamedFileRole::kRpcModel:
      return "RPC model";
    case NamedFileRole::kLookUpTable:
      return "look-up table";
    case NamedFileRole::kStyleSheet:
      return "style sheet";
    default:
      break;
  }
  return NamedFileRoleName(role);
}

std::size_t NamedFiles::Count(NamedFileRole role) const {
  return static_cast<size_t>(
      std::count_if(files.begin(), files.end(), [role](const NamedFile& file) { return file.role == role; }));
}

// A tile whose name was refused has present false, so it counts here like one that was looked for
// and not found.
std::size_t NamedFiles::MissingTiles() const {
  return static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const NamedFile& file) {
    return file.role == NamedFileRole::kTile && !file.present;
  }));
}

std::size_t NamedFiles::MissingOthers() const {
  return static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const NamedFile& file) {
    return file.role != NamedFileRole::kTile && !file.present;
  }));
}

// The parser writes into bytes and the tree points into it, so bytes must outlive xml and does not
// keep its original text. The names are copied into paths before the return.
NamedFiles NamedFilesOf(std::string& bytes, const DeliveryFile& document) {
  pugi::xml_document xml;
  // parse_default leaves processing instructions out; without parse_pi the tree would hold no
  // xml-stylesheet node to find.
  const bool parsed =
      static_cast<bool>(xml.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_pi));
  return NamedFilesOf(xml, parsed, document);
}

NamedFiles NamedFilesOf(const pugi::xml_document& xml, bool parsed, const DeliveryFile& document) {
  NamedFiles named;
  // Set before the parse result is tested, so a document that was read but does not parse gives an
  // empty JSON array, not null.
  named.read = true;
  if (!parsed) return named;
  Collector collector(document);
  // The style sheet instructions are siblings of the root element, where Walk does not go. This
  // pass runs first, so they head the list.
  for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pi && std::string_view(node.name()) == "xml-stylesheet") {
      collector.Add(StyleSheetHref(node.value()), NamedFileRole::kStyleSheet);
    }
  }
  Walk(xml.document_element(), collector);
  named.files = collector.Take();
  return named;
}

NamedFiles ReadNamedFiles(const DeliveryFile& document) {
  std::string bytes;
  try {
    bytes = ReadUserFile(document.Readable());  // of an archive's member, its extracted copy
  } catch (const UnreadableFile& error) {
    // read stays false, which makes NamedFilesJson return null. Exceptions other than
    // UnreadableFile pass on to the caller.
    NamedFiles named;
    named.unreadable = error.what();
    return named;
  }
  return NamedFilesOf(bytes, document);
}

nlohmann::ordered_json NamedFilesJson(const NamedFiles& named) {
  if (!named.read) return nullptr;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const NamedFile& file : named.files) {
    nlohmann::ordered_json entry;
    entry["path"] = file.path.string();
    if (!IsUtf8(file.path.native())) entry["pathBytes"] = PercentEncoded(file.path.native());
    entry["role"] = NamedFileRoleName(file.role);
    entry["present"] = file.present;
    if (file.present) {
      entry["bytes"] = file.bytes;
    } else {
      entry["reason"] = file.reason;
    }
    files.push_back(std::move(entry));
  }
  return files;
}

std::string MissingText(const NamedFiles& named) {
  const size_t tiles = named.MissingTiles();
  const size_t others = named.MissingOthers();
  std::string text;
  // With 2 of 4 tiles and 1 other file absent, the parts join as "2 of 4 tiles missing, 1 other
  // named file missing"; a part with a zero count is left out.
  if (tiles > 0) {
    text = std::to_string(tiles) + " of " + Counted(named.Count(NamedFileRole::kTile), "tile", "tiles") + " missing";
  }
  if (others > 0) {
    text += (text.empty() ? "" : ", ") + Counted(others, "other named file", "other named files") + " missing";
  }
  return text;
}

std::string MissingLines(const NamedFiles& named, const std::string& indent) {
  std::string lines;
  for (const NamedFile& file : named.files) {
    if (file.present) continue;
    lines += indent + "missing " + NamedFileRoleWords(file.role) + " " + TerminalText(file.path.string()) + ": " +
             TerminalText(file.reason) + "\n";
  }
  return lines;
}
