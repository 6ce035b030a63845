// The support file rule (directory part + root part + ".xml"), the validity test, and the two
// exports that find and test the support file of an image file.
#include "plugin/support_file.h"

#include <array>
#include <optional>
#include <vector>

#include "import/open_document.h"
#include "plugin/entry_points.h"
#include "plugin/export_guard.h"

namespace pleiades {

namespace {

using PathPartFunction = int32_t (*)(const ZkChar*, ZkChar*, int32_t, ErrorReport**);

// In: a toolkit path-part function, a name. Out: the whole part, or nothing when the toolkit
// cannot give it. A part too long for the 256-character buffer is fetched again with room for it,
// since the toolkit returns the full length of the part whether or not it fitted.
std::optional<std::u16string> PathPart(PathPartFunction part, const ZkChar* name, ErrorReport** err) {
  std::array<ZkChar, 256> buffer{};
  constexpr int32_t kSize = 255;
  const int32_t length = part(name, buffer.data(), kSize, err);
  if (length < 0) return std::nullopt;
  if (length < kSize) return std::u16string(buffer.data());
  std::vector<ZkChar> larger(static_cast<size_t>(length) + 1);
  if (part(name, larger.data(), length + 1, err) != length) return std::nullopt;
  return std::u16string(larger.data(), static_cast<size_t>(length));
}

}  // namespace

ZkChar* SupportFileName(const ZkChar* imageFileName, ErrorReport** err) {
  const std::optional<std::u16string> directory = PathPart(zkstr_GetPathPart, imageFileName, err);
  const std::optional<std::u16string> root = PathPart(zkstr_GetRootPart, imageFileName, err);
  if (!directory || !root) return nullptr;
  return zkstr_Sprintf(nullptr, u"%s%s.xml", err, directory->c_str(), root->c_str());
}

int32_t IsSupportFileValid(const ZkChar* supportFileName, CallerSlot err) noexcept {
  ReportSlot slot(err);  // the test reports nothing; the slot only takes what the toolkit leaves
  if (zkfio_FileExists(supportFileName, slot.Local()) != 1) return 0;
  try {
    // The opened document, root node and profile name are all released on the way out.
    return OpenDimapDocument(zkdimap_stows(supportFileName)).document != nullptr ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace pleiades

// The directory argument plays no part: the support file lies beside the image.
extern "C" int32_t pleiadesIsFileValid(const ZkChar* imageFileName, const ZkChar* /*directory*/, int32_t* valid) {
  if (valid != nullptr) *valid = 0;
  const int32_t result = pleiades::GuardedExport(nullptr, 0, [&](pleiades::ReportSlot& slot) {
    const ZktxtTextU supportFileName(pleiades::SupportFileName(imageFileName, slot.Local()));
    if (supportFileName.Get() == nullptr) return 0;
    return pleiades::IsSupportFileValid(supportFileName.Get(), slot.LocalForCallee());
  });
  if (valid != nullptr) *valid = result;
  return result;
}

// No report reaches the host: what the toolkit leaves in the slot is released with it.
extern "C" StringList* pleiadesIdentifySupportFiles(const ZkChar* imageFileName, const ZkChar* /*directory*/,
                                                    int32_t* found, ErrorReport** errOut) {
  if (found != nullptr) *found = 0;
  StringList* list = pleiades::GuardedExport(errOut, nullptr, [&](pleiades::ReportSlot& slot) -> StringList* {
    const ZktxtTextU supportFileName(pleiades::SupportFileName(imageFileName, slot.Local()));
    if (supportFileName.Get() == nullptr || zkfio_FileExists(supportFileName.Get(), slot.Local()) != 1) return nullptr;
    return zkstr_StringListAppend(nullptr, supportFileName.Get(), slot.Local());
  });
  if (found != nullptr) *found = list != nullptr ? 1 : 0;
  return list;
}
