#include "import/open_document.h"

#include <locale>

namespace pleiades {

namespace {

const std::wstring kPleiadesProfile = L"PHR_SENSOR";
const std::wstring kPleiadesNeoProfile = L"PNEO_SENSOR";

// The factory that lives from library load to unload; every document is opened through it.
DimapDocumentFactory gDocumentFactory;

}  // namespace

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
    opened.document.reset(gDocumentFactory.DocumentOpenWithType(path, opened.profileName));
  }
  return opened;
}

}  // namespace pleiades
