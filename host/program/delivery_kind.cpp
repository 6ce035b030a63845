#include "host/program/delivery_kind.h"

#include <cctype>

namespace fs = std::filesystem;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool InLineageFolder(const fs::path& file) {
  return EqualsIgnoringAsciiCase(file.parent_path().filename().string(), "LINEAGE");
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

bool IsImageName(const fs::path& file) {
  const std::string extension = UpperAscii(file.extension().string());
  return extension == ".TIF" || extension == ".TIFF" || extension == ".JP2";
}

DimapKind ClassifyDocument(const DimapHead& head, const fs::path& file) {
  if (!head.dimap) return DimapKind::kNone;
  const std::string profile = UpperAscii(head.profile);
  const std::string subprofile = UpperAscii(head.subprofile);
  if (Contains(profile, "VOLUME") || Contains(subprofile, "VOLUME")) return DimapKind::kVolumeIndex;
  if (subprofile == "RPC") return DimapKind::kRpcModel;
  if (Contains(subprofile, "LUT") || Contains(subprofile, "LOOK_UP") || Contains(profile, "LUT")) {
    return DimapKind::kLookUpTable;
  }
  if (subprofile == "STRIP" || subprofile == "PROCESSING" || Contains(subprofile, "LINEAGE") ||
      Contains(profile, "LINEAGE") || Contains(profile, "PROCESSING")) {
    return DimapKind::kLineage;
  }
  const bool product = subprofile.empty() || subprofile == "PRODUCT";
  if (product && (profile == "PHR_SENSOR" || profile == "PNEO_SENSOR")) return DimapKind::kScene;
  if (product && Contains(profile, "ORTHO")) return DimapKind::kOrthoProduct;
  // A lineage folder holds the documents a product was made from, whatever their profile.
  if (InLineageFolder(file)) return DimapKind::kLineage;
  return DimapKind::kOtherProfile;
}

bool IsProductKind(DimapKind kind) {
  return kind == DimapKind::kScene || kind == DimapKind::kOrthoProduct || kind == DimapKind::kOtherProfile;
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
    case DimapKind::kOrthoProduct:
      return "ortho product: no sensor model";
    case DimapKind::kOtherProfile:
      return "another profile: " + (profile.empty() ? std::string("(none)") : profile);
    case DimapKind::kNone:
      break;
  }
  return "not a DIMAP document";
}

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
    case DimapKind::kOrthoProduct:
      return "orthoProduct";
    case DimapKind::kOtherProfile:
      return "otherProfile";
    case DimapKind::kNone:
      break;
  }
  return "";
}
