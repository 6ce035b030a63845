#include "import/open_document.h"

#include "core/sensor_profile.h"

namespace pleiades {

namespace {

// The factory that lives from library load to unload; every document is opened through it.
DimapDocumentFactory gDocumentFactory;

}  // namespace

OpenedDimapDocument OpenDimapDocument(const std::wstring& path) {
  OpenedDimapDocument opened;
  opened.rootNode = std::make_unique<DimapRootNode>();
  opened.rootNode->Initialize(path);
  opened.profileName = opened.rootNode->GetProfileName();
  if (ParseSensorProfile(opened.profileName, ProfileCase::kIgnored)) {
    opened.document.reset(gDocumentFactory.DocumentOpenWithType(path, opened.profileName));
  }
  return opened;
}

}  // namespace pleiades
