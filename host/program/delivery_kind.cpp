/*
 * Tells what a file is in two separate ways, without opening it: the caller passes in its first
 * bytes or an already parsed head. ClassifyFileBytes gives a FileType, letting the content decide
 * first, then the extension, then whether the bytes look like text. ClassifyDocument gives a
 * DimapKind from the profile, the subprofile and, late, the folder's name; its tests run in order
 * and the first match wins. Other functions turn either result into words for the user, fixed
 * names or yes-or-no answers.
 */
#include "host/program/delivery_kind.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "host/program/dimap_head.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Only the folder directly above counts: LINEAGE/a.xml matches, LINEAGE/sub/a.xml does not.
// ClassifyDocument asks this after the sensor and projected profiles, so those products keep their
// kind in such a folder.
bool InLineageFolder(const fs::path& file) {
  return EqualsIgnoringAsciiCase(file.parent_path().filename().string(), "LINEAGE");
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  // The size test comes first because a shorter text would make the unsigned subtraction wrap and
  // substr throw.
  return text.size() >= end.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// What the first bytes say; kUnknown when they say nothing known.
FileType TypeByBytes(std::string_view bytes, const std::string& name) {
  if (bytes.empty()) return FileType::kEmpty;
  // The sv suffix keeps the zero bytes inside these signatures. As plain C strings they would end
  // at the first zero: the second would match anything starting with MM, and the one that begins
  // with zeros would match every file.
  if (bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv) || bytes.starts_with("II+\0"sv) ||
      bytes.starts_with("MM\0+"sv) || bytes.starts_with("\0\0\0\x0CjP  \r\n\x87\n"sv) ||
      bytes.starts_with("\xFF\x4F\xFF\x51")) {
    return FileType::kImage;
  }
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) {
    // Both kinds begin with the same bytes, so only the name can tell them apart.
    return EndsWithIgnoringAsciiCase(name, ".kmz") ? FileType::kKmz : FileType::kZipArchive;
  }
  // The mark takes bytes 257 to 261, so the caller must pass at least 262 bytes for a tar archive
  // to be known by its content.
  if (bytes.size() >= 262 && bytes.substr(257, 5) == "ustar") return FileType::kTarArchive;
  // The last signature is split into two literals because the 7 would otherwise be read as a
  // further digit of the hex escape.
  if (bytes.starts_with("\x1F\x8B") || bytes.starts_with("BZh") ||
      bytes.starts_with("\xFD"
                        "7zXZ")) {
    // The bytes tell only the compression, so the name decides: a.tar.gz is a compressed tar
    // archive, a.gz only a compressed file.
    for (const char* tar : {".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tar.xz", ".txz"}) {
      if (EndsWithIgnoringAsciiCase(name, tar)) return FileType::kCompressedTarArchive;
    }
    return FileType::kCompressed;
  }
  if (bytes.starts_with("7z\xBC\xAF\x27\x1C") || bytes.starts_with("Rar!\x1A\x07")) return FileType::kOtherArchive;
  if (bytes.starts_with("%PDF-")) return FileType::kPdf;
  if (bytes.starts_with("\xFF\xD8\xFF")) return FileType::kJpeg;
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return FileType::kPng;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return FileType::kGif;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '<') {
    if (UpperAscii(text.substr(first, 14)) == "<!DOCTYPE HTML") return FileType::kHtml;
    const std::optional<std::string_view> root = RootElementName(text);
    if (root && !root->empty()) {
      const std::string upper = UpperAscii(*root);
      const size_t colon = upper.find(':');
      // The namespace prefix is dropped, so kml:kml and kml both give KML; upper keeps it for the
      // tests that need it.
      const std::string local = colon == std::string::npos ? upper : upper.substr(colon + 1);
      if (local == "HTML" || local == "HEAD" || local == "BODY") return FileType::kHtml;
      if (upper.starts_with("XSL:") && (local == "STYLESHEET" || local == "TRANSFORM")) return FileType::kXsl;
      if (local == "KML") return FileType::kKml;
      // The last test searches all the bytes passed, which catches roots of other vocabularies
      // that declare GML. KML is settled before it, so a KML file mentioning GML stays KML.
      if (upper.starts_with("GML:") || local == "FEATURECOLLECTION" || Contains(bytes, "opengis.net/gml")) {
        return FileType::kGml;
      }
      return FileType::kXml;
    }
  }
  return FileType::kUnknown;
}

// What the extension says of a file whose bytes said nothing known.
FileType TypeByName(const std::string& name) {
  static const struct {
    const char* extension;
    FileType type;
  } kExtensions[] = {
      {".htm", FileType::kHtml},       {".html", FileType::kHtml},      {".xsl", FileType::kXsl},
      {".gml", FileType::kGml},        {".kml", FileType::kKml},        {".kmz", FileType::kKmz},
      {".xml", FileType::kXml},        {".jpg", FileType::kJpeg},       {".jpeg", FileType::kJpeg},
      {".png", FileType::kPng},        {".gif", FileType::kGif},        {".pdf", FileType::kPdf},
      {".zip", FileType::kZipArchive}, {".tar", FileType::kTarArchive}, {".txt", FileType::kText},
      {".csv", FileType::kText},
  };
  for (const auto& known : kExtensions) {
    if (EndsWithIgnoringAsciiCase(name, known.extension)) return known.type;
  }
  return FileType::kUnknown;
}

bool LooksLikeText(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes above 127 pass, so accented UTF-8 counts as text; a zero byte does not. Empty input
    // would pass too, but TypeByBytes has already answered kEmpty.
    return u >= 0x20 || c == '\n' || c == '\r' || c == '\t';
  });
}

}  // namespace

FileType ClassifyFileBytes(std::string_view bytes, const fs::path& file) {
  const std::string name = file.filename().string();
  // Content outranks the name: a web page saved as scene.tif comes out as kHtml.
  if (const FileType type = TypeByBytes(bytes, name); type != FileType::kUnknown) return type;
  if (const FileType type = TypeByName(name); type != FileType::kUnknown) return type;
  return LooksLikeText(bytes) ? FileType::kText : FileType::kUnknown;
}

std::string DescribeFileType(FileType type) {
  switch (type) {
    case FileType::kNone:
    case FileType::kUnknown:
      break;
    case FileType::kImage:
      return "image";
    case FileType::kFolderLink:
      return "link to a folder";
    case FileType::kNotRegular:
      return "not a regular file";
    case FileType::kEmpty:
      return "empty file";
    case FileType::kZipArchive:
      return "zip archive";
    case FileType::kTarArchive:
      return "tar archive";
    case FileType::kCompressedTarArchive:
      return "compressed tar archive";
    case FileType::kCompressed:
      return "compressed file";
    case FileType::kOtherArchive:
      return "archive (7-Zip or RAR)";
    case FileType::kKmz:
      return "KMZ archive (zipped KML)";
    case FileType::kKml:
      return "KML document";
    case FileType::kHtml:
      return "HTML page";
    case FileType::kXsl:
      return "XSL style sheet";
    case FileType::kGml:
      return "GML document";
    case FileType::kXml:
      // Nothing in ClassifyFileBytes looks for DIMAP, so this wording holds only when the caller
      // has ruled that out first.
      return "XML document that is no DIMAP document";
    case FileType::kJpeg:
      return "JPEG image";
    case FileType::kPng:
      return "PNG image";
    case FileType::kGif:
      return "GIF image";
    case FileType::kPdf:
      return "PDF document";
    case FileType::kText:
      return "text file";
  }
  return "neither an image nor a DIMAP document";
}

// KMZ, 7-Zip, RAR and plain compressed files are left out, so DeliveryItem::KindName calls them
// otherFile.
bool IsArchive(FileType type) {
  return type == FileType::kZipArchive || type == FileType::kTarArchive || type == FileType::kCompressedTarArchive;
}

// The length never changes, so a position found in the result is valid in the original text too.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

std::optional<fs::path> ProductNamedLikeRpcModel(const fs::path& rpcModel) {
  std::string name = rpcModel.filename().string();
  const size_t word = UpperAscii(name).find("RPC_");
  if (word == std::string::npos) return std::nullopt;
  // Four characters replace four, at the first match in any case: rpc_A.XML becomes DIM_A.XML.
  // Nothing checks that such a file exists.
  name.replace(word, 4, "DIM_");
  return rpcModel.parent_path() / name;
}

bool IsImageName(const fs::path& file) {
  const std::string extension = UpperAscii(file.extension().string());
  return extension == ".TIF" || extension == ".TIFF" || extension == ".JP2";
}

DimapKind ClassifyDocument(const DimapHead& head, const fs::path& file) {
  if (!head.dimap) return DimapKind::kNone;
  const std::string profile = UpperAscii(head.profile);
  const std::string subprofile = UpperAscii(head.subprofile);
  if (Contains(profile, "VOLUME") || Contains(subprofile, "VOLUME")) return DimapKind::kVolumeIndex;
  // The subprofile is tested before the sensor profiles: PHR_SENSOR with subprofile RPC is an RPC
  // model, not a scene.
  if (subprofile == "RPC") return DimapKind::kRpcModel;
  if (Contains(subprofile, "LUT") || Contains(subprofile, "LOOK_UP") || Contains(profile, "LUT")) {
    return DimapKind::kLookUpTable;
  }
  if (subprofile == "STRIP" || subprofile == "PROCESSING" || Contains(subprofile, "LINEAGE") ||
      Contains(profile, "LINEAGE") || Contains(profile, "PROCESSING")) {
    return DimapKind::kLineage;
  }
  // An empty subprofile counts as PRODUCT; any other value that gets this far can only end as
  // lineage, by its folder, or as another profile.
  const bool product = subprofile.empty() || subprofile == "PRODUCT";
  // Looser than the plug-in's own test (core/sensor_profile.h; a host meets the plug-in only through
  // its exports): blanks trimmed, case ignored, so that every document the plug-in could accept is
  // handed to it and its verdict is the one shown (tests/core/profile_agreement_test.cpp holds the
  // two together).
  if (product && (profile == "PHR_SENSOR" || profile == "PNEO_SENSOR")) return DimapKind::kScene;
  if (product && (Contains(profile, "ORTHO") || Contains(profile, "PROJECTED"))) return DimapKind::kNoSensorModel;
  // A lineage folder holds the documents a product was made from, whatever their profile.
  if (InLineageFolder(file)) return DimapKind::kLineage;
  return DimapKind::kOtherProfile;
}

bool IsProductKind(DimapKind kind) {
  return kind == DimapKind::kScene || kind == DimapKind::kNoSensorModel || kind == DimapKind::kOtherProfile;
}

std::string DescribeKind(DimapKind kind, const std::string& profile) {
  switch (kind) {
    case DimapKind::kScene:
      return "scene";
    case DimapKind::kRpcModel:
      return "RPC model";
    case DimapKind::kVolumeIndex:
      return "volume index";
    case DimapKind::kLineage:
      return "lineage";
    case DimapKind::kLookUpTable:
      return "look-up table";
    case DimapKind::kNoSensorModel:
      return "no sensor model: " + (profile.empty() ? std::string("(no profile)") : profile);
    case DimapKind::kOtherProfile:
      return "another profile: " + (profile.empty() ? std::string("(none)") : profile);
    case DimapKind::kNone:
      break;
  }
  return "not a DIMAP document";
}

// The names are literals, so the pointer stays valid for the whole run. DeliveryItem::KindName
// tests for kNone first and so does not return the empty name.
const char* DimapKindName(DimapKind kind) {
  switch (kind) {
    case DimapKind::kScene:
      return "scene";
    case DimapKind::kRpcModel:
      return "rpcModel";
    case DimapKind::kVolumeIndex:
      return "volumeIndex";
    case DimapKind::kLineage:
      return "lineage";
    case DimapKind::kLookUpTable:
      return "lookUpTable";
    case DimapKind::kNoSensorModel:
      return "noSensorModel";
    case DimapKind::kOtherProfile:
      return "otherProfile";
    case DimapKind::kNone:
      break;
  }
  return "";
}
