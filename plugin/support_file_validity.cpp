// The validity test of a support file and the opening of a DIMAP document.
#include <locale>

#include "plugin/report_slot.h"
#include "plugin/support_file.h"

namespace {
const std::wstring kPleiadesProfile = L"PHR_SENSOR";
const std::wstring kPleiadesNeoProfile = L"PNEO_SENSOR";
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
    opened.document.reset(DocumentFactory().DocumentOpenWithType(path, opened.profileName));
  }
  return opened;
}

int32_t IsSupportFileValid(const ZkChar* supportFileName, ErrorReport** err) noexcept {
  ReportSlot slot(err);  // the test reports nothing; the slot only takes what the toolkit leaves
  if (zkfio_FileExists(supportFileName, slot.Local()) != 1) return 0;
  try {
    // The opened document, root node and profile name are all released on the way out.
    return OpenDimapDocument(zkdimap_stows(supportFileName)).document != nullptr ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
