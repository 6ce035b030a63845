// DimapRootNode: the profile of a DIMAP file, read from as little of the file as the document allows.
#include <algorithm>
#include <string_view>

#include "dimap/element_reading.h"
#include "dimap/fault_injection.h"
#include "dimap/file_bytes.h"
#include "dimap/parsed_document.h"
#include "dimap/wide_text.h"
#include "dimap/xml_parse.h"

namespace {

constexpr std::string_view kIdentificationEnd = "</Metadata_Identification>";
constexpr std::size_t kFirstPiece = 4096;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;

// The METADATA_PROFILE of the bytes up to the first closing tag of Metadata_Identification, or an empty
// node when that prefix does not settle it. It settles it when the prefix parses cleanly up to its end,
// where only elements left open are missing, and the element closed last is the root's first
// Metadata_Identification: everything inside it is then complete. A closing tag that the parse does not
// take as one (in a comment, CDATA or attribute value) leaves a parse error before the end instead.
pugi::xml_node ProfileInPrefix(std::string& prefix, pugi::xml_document& xml, const std::string& path) {
  const std::size_t size = prefix.size();
  const pugi::xml_parse_result result = zkdimap::ParseInPlace(prefix.data(), size, xml);
  const bool endsOpen = result.status == pugi::status_end_element_mismatch && zkdimap::ErrorIsAtTheEnd(result, size);
  if (!result && !endsOpen) return {};
  const pugi::xml_node root = zkdimap::DimapRoot(xml, path);
  const pugi::xml_node identification = root.child("Metadata_Identification");
  if (!identification || identification != root.last_child()) return {};
  return zkdimap::InDocument(path, [&] { return zkdimap::Required(identification, "METADATA_PROFILE"); });
}

// METADATA_PROFILE of the whole document in bytes.
pugi::xml_node ProfileInDocument(std::string& bytes, pugi::xml_document& xml, const std::string& path) {
  const std::size_t size = bytes.size();
  const pugi::xml_parse_result result = zkdimap::ParseInPlace(bytes.data(), size, xml);
  if (!result) zkdimap::ThrowParseError(result, size, path);
  const pugi::xml_node root = zkdimap::DimapRoot(xml, path);
  return zkdimap::InDocument(path, [&] { return zkdimap::Required(root, "Metadata_Identification/METADATA_PROFILE"); });
}

// Reads the file piece by piece until the profile is settled by a prefix, or else to its end.
std::wstring ReadProfile(const std::string& path) {
  zkdimap::DocumentFile file(path);
  std::string bytes;
  std::size_t searchedUpTo = 0;
  std::size_t piece = kFirstPiece;
  bool more = true;
  while (more) {
    more = file.AppendTo(bytes, piece);
    piece = std::min(piece * 2, kLargestPiece);
    const std::size_t end = bytes.find(kIdentificationEnd, searchedUpTo);
    if (end != std::string::npos) {
      std::string prefix = bytes.substr(0, end + kIdentificationEnd.size());
      pugi::xml_document xml;
      if (const pugi::xml_node profile = ProfileInPrefix(prefix, xml, path)) return zkdimap::WideText(profile);
      break;
    }
    searchedUpTo = bytes.size() >= kIdentificationEnd.size() ? bytes.size() - kIdentificationEnd.size() + 1 : 0;
  }
  while (more) more = file.AppendTo(bytes, kLargestPiece);
  pugi::xml_document xml;
  return zkdimap::WideText(ProfileInDocument(bytes, xml, path));
}

}  // namespace

DimapRootNode::DimapRootNode() = default;
DimapRootNode::~DimapRootNode() = default;

void DimapRootNode::Initialize(const std::wstring& path) {
  zkdimap::CountOperation();
  const std::string file = zkdimap::Utf8FromWide(path);
  profile_ = ReadProfile(file);
}

std::wstring DimapRootNode::GetProfileName() const {
  zkdimap::CountOperation();
  return profile_;
}
