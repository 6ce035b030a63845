#include "import/open_document.h"

#include <locale>

namespace pleiades {

namespace {

const std::wstring kPleiadesProfile = L"PHR_SENSOR";
const std::wstring kPleiadesNeoProfile = L"PNEO_SENSOR";

// Constructed when the library is loaded, destroyed when it is unloaded.
DimapDocumentFactory gDocumentFactory;

}  // namespace

DimapDocumentFactory& DocumentFactory() noexcept { return gDocumentFactory; }

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  const std::locale locale;  // a copy of the global locale
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  for (size_t i = 0; i < a.size(); ++i) {
    if (ctype.toupper(a[i]) != ctype.toupper(b[i])) return false;
  }
  return true;
}

OpenedDimapDocument OpenDimapDocument(const std::wstring& path) {
  OpenedDimapDocument opened;
  opened.rootNode = std::make_unique<DimapRootNode>();
  opened.rootNode->Initialize(path);
  opened.profileName = opened.rootNode->GetProfileName();
  if (EqualsIgnoringCase(opened.profileName, kPleiadesProfile) ||
      EqualsIgnoringCase(opened.profileName, kPleiadesNeoProfile)) {
    opened.document.reset(DocumentFactory().DocumentOpenWithType(path, opened.profileName));
  }
  return opened;
}

}  // namespace pleiades
