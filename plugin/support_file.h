// The support file of an image: its name, the validity test, and the opening of a DIMAP document
// through the one process-wide document factory (shared with the metadata loader).
#ifndef PLEIADES_PLUGIN_SUPPORT_FILE_H
#define PLEIADES_PLUGIN_SUPPORT_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dimap_library.h"
#include "platform/host_toolkit.h"

// The factory that lives from library load to unload; every document is opened through it.
DimapDocumentFactory& DocumentFactory() noexcept;

// In: an image file name, a report slot for the toolkit. Out: a new host string, the image's
// directory part (with its separator), its root part and ".xml"; null when a part cannot be had.
// Parts of any length are used whole.
ZkChar* SupportFileName(const ZkChar* imageFileName, ErrorReport** err);

// True when a and b have the same length and equal characters after upper-case mapping by the
// wide ctype facet of a copy of the global locale.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);

// What OpenDimapDocument leaves to its caller. The document goes first, then the root node.
struct OpenedDimapDocument {
  std::unique_ptr<DimapRootNode> rootNode;
  std::wstring profileName;                 // as the root gives it
  std::unique_ptr<DimapDocument> document;  // null when the profile is not accepted
};

// Reads the DIMAP root at path; when its profile is "PHR_SENSOR" or "PNEO_SENSOR" (case ignored)
// has the factory open the file as that type, else leaves the factory alone. Throws what the
// DIMAP library throws.
OpenedDimapDocument OpenDimapDocument(const std::wstring& path);

// 1 when supportFileName exists and opens as a Pleiades or Pleiades Neo document, else 0.
// Sets *err (when err is given) to null and never stores a report there; never throws.
int32_t IsSupportFileValid(const ZkChar* supportFileName, ErrorReport** err) noexcept;

#endif  // PLEIADES_PLUGIN_SUPPORT_FILE_H
