/*
 * Tallies the items of a run as they come and words the totals as pieces of one summary line.
 * Count files each item by status, and a skipped one also under the reason SkipOf picks. The text
 * methods only read these tallies, so they give the totals so far. The pieces after the scenes
 * carry their own "; " or are empty, so they can be appended as they are.
 */
#include "host/program/delivery_tally.h"

std::string Counted(std::size_t count, const char* one, const char* many) {
  // Zero takes the plural: "0 scenes".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void DeliveryTally::Count(const DeliveryItem& item, SceneStatus status) {
  ++statuses_[status];
  if (status == SceneStatus::kSkipped) {
    ++skipped_[SkipOf(item)];
  } else if (status != SceneStatus::kDuplicate) {
    // Any other status counts as a scene, whatever its outcome.
    ++scenes_;
  }
}

std::size_t DeliveryTally::Of(SceneStatus status) const {
  const auto found = statuses_.find(status);
  // A status that no item came to has no entry, and operator[] could not be used in a const
  // method.
  return found == statuses_.end() ? 0 : found->second;
}

std::string DeliveryTally::ScenesText() const { return Counted(scenes_, "scene", "scenes"); }

std::string DeliveryTally::DuplicatesText() const {
  const std::size_t duplicates = Of(SceneStatus::kDuplicate);
  return duplicates == 0 ? std::string() : "; " + Counted(duplicates, "duplicate", "duplicates");
}

DeliveryTally::Skip DeliveryTally::SkipOf(const DeliveryItem& item) {
  // An image of a skipped document counts apart from the documents themselves.
  const bool image = item.path != item.document;
  switch (item.kind) {
    case DimapKind::kRpcModel:
      return Skip::kRpcModel;
    case DimapKind::kVolumeIndex:
      return Skip::kVolumeIndex;
    case DimapKind::kLineage:
      return Skip::kLineage;
    case DimapKind::kLookUpTable:
      return Skip::kLookUpTable;
    case DimapKind::kNoSensorModel:
      return image ? Skip::kImageOfSuch : Skip::kNoSensorModel;
    case DimapKind::kOtherProfile:
      return image ? Skip::kImageOfSuch : Skip::kOtherProfile;
    // These kinds give no reason for a skip, so the file type decides below.
    case DimapKind::kScene:
    case DimapKind::kNone:
      break;
  }
  if (item.fileType == FileType::kFolderLink) return Skip::kFolderLink;
  return IsArchive(item.fileType) ? Skip::kArchive : Skip::kOtherFile;
}

std::string DeliveryTally::SkippedText() const {
  // The rows set the order of the text; a Skip value without a row would be counted but not
  // printed.
  static const struct {
    Skip skip;
    const char* one;
    const char* many;
  } kNames[] = {
      {Skip::kRpcModel, "RPC model", "RPC models"},
      {Skip::kVolumeIndex, "volume index", "volume indexes"},
      {Skip::kLineage, "lineage document", "lineage documents"},
      {Skip::kLookUpTable, "look-up table", "look-up tables"},
      {Skip::kNoSensorModel, "product without a sensor model", "products without a sensor model"},
      {Skip::kOtherProfile, "document of another profile", "documents of another profile"},
      {Skip::kImageOfSuch, "image of such documents", "images of such documents"},
      {Skip::kFolderLink, "link to a folder", "links to folders"},
      {Skip::kArchive, "archive", "archives"},
      {Skip::kOtherFile, "file that is no scene", "files that are no scene"},
  };
  std::string text;
  for (const auto& name : kNames) {
    const auto found = skipped_.find(name.skip);
    if (found == skipped_.end()) continue;
    // Only the first kind found opens the list: 2 archives alone give "; skipped 2 archives".
    text += (text.empty() ? "; skipped " : ", ") + Counted(found->second, name.one, name.many);
  }
  return text;
}
