// DimapRootNode: the profile of a DIMAP file. The file is read whole in one go and parsed once, in
// place; the profile comes from that parse, which the root node holds with the open file for the
// factory (held_file.h), so that a validity test or an extraction reads and parses its file once. A
// file that does not parse whole still names its profile when a prefix of it settles it: it is then
// read again from its start only as far as the document allows, and the factory reports the error.
// For a file unchanged since a parse of it was kept, the root node holds that parse instead and gives
// the profile read with it, without opening the file (document_cache.h).
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "dimap/document_cache.h"
#include "dimap/element_reading.h"
#include "dimap/file_bytes.h"
#include "dimap/held_file.h"
#include "dimap/parsed_document.h"
#include "dimap/wide_text.h"
#include "dimap/xml_parse.h"

namespace {

constexpr std::string_view kIdentificationEnd = "</Metadata_Identification>";
constexpr std::size_t kFirstPiece = 4096;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
// A file up to this size is read in one piece: the factory reads all of it after the root node anyway,
// and one read spares the calls that would fetch the rest.
constexpr std::size_t kWholeFirstPiece = std::size_t{256} << 10;

// The METADATA_PROFILE of the bytes up to the first closing tag of Metadata_Identification, or an empty
// node when that prefix does not settle it. It settles it when the prefix parses cleanly up to its end,
// where only elements left open are missing, and the element closed last is the root's first
// Metadata_Identification: everything inside it is then complete. A closing tag that the parse does not
// take as one (in a comment, CDATA or attribute value) leaves a parse error before the end instead.
pugi::xml_node ProfileInPrefix(std::string_view prefix, pugi::xml_document& xml, const std::string& path) {
  const pugi::xml_parse_result result = zkdimap::Parse(prefix, xml);
  const bool endsOpen = result.status == pugi::status_end_element_mismatch && zkdimap::ErrorIsAtTheEnd(result, prefix);
  if (!result && !endsOpen) return {};
  const pugi::xml_node root = zkdimap::DimapRoot(xml, path);
  const pugi::xml_node identification = root.child("Metadata_Identification");
  if (!identification || identification != root.last_child()) return {};
  return zkdimap::InDocument(path, [&] { return zkdimap::Required(identification, "METADATA_PROFILE"); });
}

// METADATA_PROFILE of the whole document in bytes, parsed as a copy: the bytes stay as read, for the
// factory to parse the document from.
pugi::xml_node ProfileInDocument(std::string_view bytes, pugi::xml_document& xml, const std::string& path) {
  const pugi::xml_parse_result result = zkdimap::Parse(bytes, xml);
  if (!result) zkdimap::ThrowParseError(result, bytes, path);
  const pugi::xml_node root = zkdimap::DimapRoot(xml, path);
  return zkdimap::InDocument(path, [&] { return zkdimap::Required(root, "Metadata_Identification/METADATA_PROFILE"); });
}

// The parse of the whole file and its profile; no parse when the file does not parse whole (the profile
// is then what ReadProfile finds) or names neither profile the factory opens (nothing would take it).
std::unique_ptr<PleiadesDimapDocument::Parsed> ParseWithProfile(zkdimap::DocumentFile& file, std::wstring& profile);

// Reads the file piece by piece until the profile is settled by a prefix, or else to its end. What it
// read stays in file.
std::wstring ReadProfile(zkdimap::DocumentFile& file) {
  std::size_t searchedUpTo = 0;
  const auto size = static_cast<std::size_t>(file.Identity().size);
  std::size_t piece = size < kWholeFirstPiece ? std::max(size + 1, kFirstPiece) : kFirstPiece;
  bool more = true;
  while (more) {
    more = file.ReadMore(piece);
    piece = std::min(piece * 2, kLargestPiece);
    const std::string_view bytes = file.BytesRead();
    const std::size_t end = bytes.find(kIdentificationEnd, searchedUpTo);
    if (end != std::string_view::npos) {
      pugi::xml_document xml;
      const std::string_view prefix = bytes.substr(0, end + kIdentificationEnd.size());
      if (const pugi::xml_node profile = ProfileInPrefix(prefix, xml, file.Path())) return zkdimap::WideText(profile);
      break;
    }
    searchedUpTo = bytes.size() >= kIdentificationEnd.size() ? bytes.size() - kIdentificationEnd.size() + 1 : 0;
  }
  file.ReadToEnd();
  pugi::xml_document xml;
  return zkdimap::WideText(ProfileInDocument(file.BytesRead(), xml, file.Path()));
}

std::unique_ptr<PleiadesDimapDocument::Parsed> ParseWithProfile(zkdimap::DocumentFile& file, std::wstring& profile) {
  pugi::xml_parse_result result;
  std::unique_ptr<PleiadesDimapDocument::Parsed> parsed = zkdimap::ParseWholeFile(file.Path(), file, result);
  if (!result) {
    parsed.reset();
    profile = ReadProfile(file);  // from the start again, as far as the profile
    return nullptr;
  }
  parsed->root = zkdimap::DimapRoot(parsed->xml, parsed->path);
  profile = zkdimap::InDocument(parsed->path, [&] {
    return zkdimap::WideText(zkdimap::Required(parsed->root, "Metadata_Identification/METADATA_PROFILE"));
  });
  const std::optional<PleiadesProfile> named = zkdimap::ProfileNamed(profile);
  if (!named) return nullptr;
  parsed->profile = *named;
  parsed->rootProfile = profile;
  parsed->accepted = false;  // until the factory accepts it
  return parsed;
}

}  // namespace

// The file the root node read, held open for the factory's calls on this thread, or the kept parse of
// the unchanged file.
struct DimapRootNode::Held {
  Held(std::shared_ptr<zkdimap::DocumentFile> file, std::unique_ptr<PleiadesDimapDocument::Parsed> parse)
      : holding(std::move(file), std::move(parse)) {}
  Held(std::string path, std::unique_ptr<PleiadesDimapDocument::Parsed> parse)
      : holding(std::move(path), std::move(parse)) {}
  zkdimap::HeldFile holding;
};

DimapRootNode::DimapRootNode() = default;
DimapRootNode::~DimapRootNode() = default;

void DimapRootNode::Initialize(const std::wstring& path) {
  zkdimap::CountOperation();
  held_.reset();  // a root node initialized again lets go of the file it read before
  std::string fileName = zkdimap::FileNameFromWide(path);
  if (std::unique_ptr<PleiadesDimapDocument::Parsed> kept = zkdimap::TakeUnchangedKeptParse(fileName)) {
    std::wstring profile = *kept->rootProfile;
    held_ = std::make_unique<Held>(std::move(fileName), std::move(kept));
    profile_ = std::move(profile);
    return;
  }
  auto file = std::make_shared<zkdimap::DocumentFile>(std::move(fileName));
  file->ReadToEnd();
  // A kept parse of exactly these bytes (a file just written, whose times cannot tell) is taken again.
  if (std::unique_ptr<PleiadesDimapDocument::Parsed> kept =
          zkdimap::TakeKeptParseOfBytes(file->Path(), file->BytesRead(), file->Identity())) {
    profile_ = *kept->rootProfile;
    file->TakeWhole();  // the bytes read are not needed beside the parse of them
    held_ = std::make_unique<Held>(std::move(file), std::move(kept));
    return;
  }
  std::wstring profile;
  std::unique_ptr<PleiadesDimapDocument::Parsed> parse = ParseWithProfile(*file, profile);
  file->SetRootProfile(profile);
  held_ = std::make_unique<Held>(std::move(file), std::move(parse));
  profile_ = std::move(profile);
}

std::wstring DimapRootNode::GetProfileName() const {
  zkdimap::CountOperation();
  return profile_;
}
