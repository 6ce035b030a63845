// What a file of a delivery is, by what the walk read of it.
//
// A DIMAP document is known by its content: its root element Dimap_Document, and what its
// Metadata_Identification says. A product document of the PHR_SENSOR or PNEO_SENSOR profile is a
// scene; every other DIMAP file (an RPC model, a volume index, lineage, a look-up table, an ortho
// product, another profile) is no scene and is named with what it is. Images are known by their
// extension (.tif, .tiff, .jp2, in any case).
#ifndef PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H
#define PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H

#include <filesystem>
#include <string>
#include <string_view>

#include "host/program/dimap_head.h"

// What a DIMAP document is.
enum class DimapKind { kNone, kScene, kRpcModel, kVolumeIndex, kLineage, kLookUpTable, kOrthoProduct, kOtherProfile };

// A name for the kind in JSON ("scene", "rpcModel", ...); "" for kNone.
const char* DimapKindName(DimapKind kind);

// In: the head read of a file, the file. Out: what DIMAP document it is; kNone for no DIMAP document.
DimapKind ClassifyDocument(const DimapHead& head, const std::filesystem::path& file);

// In: a kind, the document's METADATA_PROFILE. Out: what a user is told it is ("RPC model",
// "another profile: X", ...).
std::string DescribeKind(DimapKind kind, const std::string& profile);

// True for the kinds of a product's own document, whose data files name its images.
bool IsProductKind(DimapKind kind);

// True for a file named as an image (.tif, .tiff, .jp2, in any case).
bool IsImageName(const std::filesystem::path& file);

// Comparisons of names as deliveries made elsewhere spell them.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

#endif  // PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H
