#include "import/open_document.h"

#include "core/sensor_profile.h"

namespace pleiades {

namespace {

// Constructed when the library is loaded, destroyed when it is unloaded.
DimapDocumentFactory gDocumentFactory;

}  // namespace

DimapDocumentFactory& DocumentFactory() noexcept { return gDocumentFactory; }

OpenedDimapDocument OpenDimapDocument(const std::wstring& path) {
  OpenedDimapDocument opened;
  opened.rootNode = std::make_unique<DimapRootNode>();
  opened.rootNode->Initialize(path);
  opened.profileName = opened.rootNode->GetProfileName();
  if (ParseSensorProfile(opened.profileName, ProfileCase::kIgnored)) {
    opened.document.reset(DocumentFactory().DocumentOpenWithType(path, opened.profileName));
  }
  return opened;
}

}  // namespace pleiades
