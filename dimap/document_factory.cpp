// DimapDocumentFactory: opens PHR_SENSOR and PNEO_SENSOR documents, each read and parsed once, whole.
// The file is the one a live root node of this thread holds for the path, else it is opened here.
// A parse that an earlier open of the unchanged file left behind is taken again (document_cache.h):
// the one a live root node of this thread holds, or one the file is found to match.
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "dimap/document_cache.h"
#include "dimap/element_reading.h"
#include "dimap/held_file.h"
#include "dimap/parsed_document.h"
#include "dimap/value_text.h"
#include "dimap/wide_text.h"
#include "dimap/xml_parse.h"

namespace {

template <typename Char>
Char AsciiUpper(Char c) {
  return (c >= Char{'a'} && c <= Char{'z'}) ? static_cast<Char>(c - Char{'a'} + Char{'A'}) : c;
}

template <typename Char>
bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// True when the document is a product's own metadata. A delivery holds other documents of the same
// profile, told apart by their sub-profile (an RPC document declares PNEO_SENSOR too, with the
// sub-profile RPC, and has no sensor model); a document that names none is taken for a product.
// The sub-profile is a keyword: case and surrounding blanks do not change which one it names.
bool IsProductDocument(pugi::xml_node root) {
  const pugi::xml_node subProfile = root.first_element_by_path("Metadata_Identification/METADATA_SUBPROFILE");
  if (!subProfile) return true;
  return EqualsIgnoringAsciiCase<char>(zkdimap::TrimXmlBlanks(subProfile.text().get()), "PRODUCT");
}

// A copy of bytes as they are, before an in-place parse changes them.
zkdimap::DocumentBytes Copy(const zkdimap::DocumentBytes& bytes) {
  zkdimap::DocumentBytes copy;
  copy.data = zkdimap::NewBuffer(bytes.size == 0 ? 1 : bytes.size);
  std::copy(bytes.data.get(), bytes.data.get() + bytes.size, copy.data.get());
  copy.size = bytes.size;
  copy.capacity = bytes.size == 0 ? 1 : bytes.size;
  return copy;
}

}  // namespace

namespace zkdimap {

// The plug-in recognises a file by the same two names (core/sensor_profile.h, which this library,
// under the plug-in, cannot link); the two tests accept the same names in the "C" locale
// (tests/core/profile_agreement_test.cpp).
std::optional<PleiadesProfile> ProfileNamed(std::wstring_view name) {
  if (EqualsIgnoringAsciiCase<wchar_t>(name, L"PHR_SENSOR")) return PleiadesProfile::kPhr;
  if (EqualsIgnoringAsciiCase<wchar_t>(name, L"PNEO_SENSOR")) return PleiadesProfile::kPneo;
  return std::nullopt;
}

std::unique_ptr<PleiadesDimapDocument::Parsed> ParseWholeFile(std::string path, DocumentFile& file,
                                                              pugi::xml_parse_result& result) {
  auto parsed = std::make_unique<PleiadesDimapDocument::Parsed>();
  parsed->path = std::move(path);
  parsed->identity = file.Identity();
  parsed->bytes = file.TakeWhole();
  // Without a settled identity, a later open can tell the file unchanged only by its bytes.
  if (!parsed->identity.settled) parsed->original = Copy(parsed->bytes);
  CountDocumentParsed();
  const std::size_t allocatedBefore = PugixmlBytesAllocatedOnThisThread();
  result = ParseInPlace(parsed->bytes, parsed->xml);
  parsed->memory = sizeof(PleiadesDimapDocument::Parsed) + parsed->path.capacity() + parsed->bytes.capacity +
                   parsed->original.capacity + (PugixmlBytesAllocatedOnThisThread() - allocatedBefore);
  return parsed;
}

}  // namespace zkdimap

DimapDocumentFactory::DimapDocumentFactory() = default;
DimapDocumentFactory::~DimapDocumentFactory() = default;

DimapDocument* DimapDocumentFactory::DocumentOpenWithType(const std::wstring& path, const std::wstring& type) {
  zkdimap::CountOperation();
  const std::optional<PleiadesProfile> wanted = zkdimap::ProfileNamed(type);
  if (!wanted) return nullptr;
  std::string fileName = zkdimap::FileNameFromWide(path);
  if (std::unique_ptr<PleiadesDimapDocument::Parsed> held = zkdimap::TakeHeldParse(fileName)) {
    // The root node's own parse of the file it read: accepted as the factory accepts a parse of its own.
    if (!held->accepted) {
      if (held->profile != *wanted || !IsProductDocument(held->root)) return nullptr;
      held->accepted = true;
      return new PleiadesDimapDocument(std::move(held));
    }
    if (held->profile == *wanted) {
      held->handedOut = true;  // the document it goes to does not keep it again
      zkdimap::CountKeptParseReused();
      return new PleiadesDimapDocument(std::move(held));
    }
    zkdimap::KeepParse(std::move(held));  // for an open as its own type; this one reads the file
  }
  const std::shared_ptr<zkdimap::DocumentFile> file = zkdimap::HeldOrOpenedFile(fileName);
  // The parse of an earlier open of the unchanged file, which that open accepted as this type.
  if (std::unique_ptr<PleiadesDimapDocument::Parsed> kept = zkdimap::TakeKeptParse(fileName, *wanted, *file)) {
    return new PleiadesDimapDocument(std::move(kept));
  }
  pugi::xml_parse_result result;
  std::unique_ptr<PleiadesDimapDocument::Parsed> parsed = zkdimap::ParseWholeFile(std::move(fileName), *file, result);
  parsed->profile = *wanted;
  parsed->rootProfile = file->RootProfile();
  if (!result) {
    // The parse changed the bytes it was given: the error is described from the file as read.
    const zkdimap::DocumentBytes asRead = parsed->original.data ? std::move(parsed->original) : file->ReadWholeAgain();
    zkdimap::ThrowParseError(result, asRead.View(), parsed->path);
  }
  parsed->root = zkdimap::DimapRoot(parsed->xml, parsed->path);
  const std::wstring profile = zkdimap::InDocument(parsed->path, [&] {
    return zkdimap::WideText(zkdimap::Required(parsed->root, "Metadata_Identification/METADATA_PROFILE"));
  });
  if (zkdimap::ProfileNamed(profile) != wanted || !IsProductDocument(parsed->root)) return nullptr;
  return new PleiadesDimapDocument(std::move(parsed));
}
