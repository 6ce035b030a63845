// What a file of a delivery is, by what the walk read of it.
//
// A DIMAP document is known by its content: its root element Dimap_Document, and what its
// Metadata_Identification says. A product document of the PHR_SENSOR or PNEO_SENSOR profile is a
// scene; every other DIMAP file (an RPC model, a volume index, lineage, a look-up table, an ortho
// product, another profile) is no scene and is named with what it is. Images are known by their
// extension (.tif, .tiff, .jp2, in any case). A file that is neither is known by its first bytes,
// else by its extension (FileType): a zip archive, an HTML page, a JPEG preview, a GML mask, ...
#ifndef PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H
#define PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/program/dimap_head.h"

// What a DIMAP document is. kNoSensorModel: a product without a sensor model (an ortho or a
// projected product: PHR_ORTHO, PNEO_ORTHO, PHR_PROJECTED, ...).
enum class DimapKind { kNone, kScene, kRpcModel, kVolumeIndex, kLineage, kLookUpTable, kNoSensorModel, kOtherProfile };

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

// What a file that is no DIMAP document is. kImage: TIFF or JPEG 2000 by its bytes.
enum class FileType {
  kNone,  // not looked at
  kImage,
  kFolderLink,  // a symbolic link to a folder
  kNotRegular,  // a FIFO, a device, a socket
  kEmpty,
  kZipArchive,
  kTarArchive,
  kCompressedTarArchive,  // .tar.gz, .tgz, .tar.bz2, .tar.xz
  kCompressed,            // gzip, bzip2, xz of another file
  kOtherArchive,          // 7-Zip, RAR
  kKmz,
  kKml,
  kHtml,
  kXsl,
  kGml,
  kXml,
  kJpeg,
  kPng,
  kGif,
  kPdf,
  kText,
  kUnknown,
};

// The most bytes ClassifyFileBytes looks at.
inline constexpr std::size_t kFileTypeBytes = 1024;

// In: the first bytes of a regular file (at most kFileTypeBytes; all of it when shorter), its name.
// Out: what it is, by its bytes and then by its extension.
FileType ClassifyFileBytes(std::string_view bytes, const std::filesystem::path& file);

// What a user is told a file is ("zip archive", "HTML page", "XML document", ...).
std::string DescribeFileType(FileType type);

// True for the archives a delivery may come in: zip, tar and compressed tar.
bool IsArchive(FileType type);

// In: an RPC model's file. Out: the product document its name pairs it with (RPC_X.XML beside
// DIM_X.XML: the first "RPC_" of its name, in any case, made "DIM_"); nothing for a name without one.
std::optional<std::filesystem::path> ProductNamedLikeRpcModel(const std::filesystem::path& rpcModel);

// Comparisons of names as deliveries made elsewhere spell them.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

#endif  // PLEIADES_HOST_PROGRAM_DELIVERY_KIND_H
