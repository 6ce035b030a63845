// DimapDocumentFactory: opens PHR_SENSOR and PNEO_SENSOR documents, each read and parsed once, whole.
// The file is the one a live root node of this thread holds for the path, else it is opened here.
#include <algorithm>
#include <optional>
#include <string_view>

#include "dimap/element_reading.h"
#include "dimap/fault_injection.h"
#include "dimap/held_file.h"
#include "dimap/parsed_document.h"
#include "dimap/wide_text.h"
#include "dimap/xml_parse.h"

namespace {

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::optional<PleiadesProfile> ProfileNamed(std::wstring_view name) {
  if (EqualsIgnoringAsciiCase(name, L"PHR_SENSOR")) return PleiadesProfile::kPhr;
  if (EqualsIgnoringAsciiCase(name, L"PNEO_SENSOR")) return PleiadesProfile::kPneo;
  return std::nullopt;
}

}  // namespace

DimapDocumentFactory::DimapDocumentFactory() = default;
DimapDocumentFactory::~DimapDocumentFactory() = default;

DimapDocument* DimapDocumentFactory::DocumentOpenWithType(const std::wstring& path, const std::wstring& type) {
  zkdimap::CountOperation();
  const std::optional<PleiadesProfile> wanted = ProfileNamed(type);
  if (!wanted) return nullptr;
  auto parsed = std::make_unique<PleiadesDimapDocument::Parsed>();
  parsed->path = zkdimap::Utf8FromWide(path);
  parsed->profile = *wanted;
  {
    // The bytes go once parsed: the parse holds a copy of its own.
    const std::string bytes = zkdimap::HeldOrOpenedFile(parsed->path)->TakeWhole();
    const pugi::xml_parse_result result = zkdimap::Parse(bytes, parsed->xml);
    if (!result) zkdimap::ThrowParseError(result, bytes, parsed->path);
  }
  parsed->root = zkdimap::DimapRoot(parsed->xml, parsed->path);
  const std::wstring profile = zkdimap::InDocument(parsed->path, [&] {
    return zkdimap::WideText(zkdimap::Required(parsed->root, "Metadata_Identification/METADATA_PROFILE"));
  });
  if (ProfileNamed(profile) != wanted) return nullptr;
  return new PleiadesDimapDocument(std::move(parsed));
}
