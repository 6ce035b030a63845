// Opening a DIMAP document as a Pleiades or Pleiades Neo document: the one process-wide document
// factory, the profile test of the document's root and the factory call. The validity test of the
// support file and the metadata loader both open documents this way.
#ifndef PLEIADES_IMPORT_OPEN_DOCUMENT_H
#define PLEIADES_IMPORT_OPEN_DOCUMENT_H

#include <memory>
#include <string>

#include "platform/dimap_library.h"

namespace pleiades {

// What OpenDimapDocument leaves to its caller. The document goes first, then the root node.
struct OpenedDimapDocument {
  std::unique_ptr<DimapRootNode> rootNode;
  std::wstring profileName;                 // as the root gives it
  std::unique_ptr<DimapDocument> document;  // null when the profile is not accepted
};

// Reads the DIMAP root at path; when its profile is "PHR_SENSOR" or "PNEO_SENSOR" (case ignored,
// see core/sensor_profile.h) has the factory open the file as that type, else leaves the factory
// alone. Throws what the DIMAP library throws.
OpenedDimapDocument OpenDimapDocument(const std::wstring& path);

}  // namespace pleiades

#endif  // PLEIADES_IMPORT_OPEN_DOCUMENT_H
