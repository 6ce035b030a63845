// What the operands of info and check hold: the scenes, and the other files of a delivery.
//
// An operand is an image, a DIMAP document or a folder. What a file is, is told by
// delivery_kind.h; a folder is walked in name order (links to folders are not followed): images by
// extension and every regular file for DIMAP documents; masks, style sheets, previews and icons are
// no DIMAP documents and are not reported.
//
// An image belongs to the document the plug-in finds for it by its rule (image root + ".xml"), or
// else to the product document of its folder whose data files (Raster_Data/Data_Access/Data_Files)
// name it. Found in a folder, an image that belongs to a document found there is part of that
// document's scene: a scene of many tiles is one scene. An image that belongs to no document is a
// scene of its own, which the plug-in will call invalid.
#ifndef PLEIADES_HOST_PROGRAM_DELIVERY_H
#define PLEIADES_HOST_PROGRAM_DELIVERY_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/program/delivery_kind.h"
#include "host/program/document_fields.h"

struct DeliveryItem {
  enum class Role {
    kScene,       // goes down the road: by image (handed as it is) or by document (presented)
    kSkipped,     // a DIMAP file that is no scene
    kUnreadable,  // could not be examined
  };

  // A scene whose image is handed to the plug-in as it is, beside its own support file.
  static DeliveryItem ImageWithSupportFile(const std::filesystem::path& image,
                                           const std::filesystem::path& supportFile);
  // An image no document was found for: handed as it is, for the plug-in to judge.
  static DeliveryItem LoneImage(const std::filesystem::path& image);
  // A scene whose document is presented to the plug-in: the named path is the document itself or
  // an image tile it names.
  static DeliveryItem PresentedScene(const std::filesystem::path& named, const std::filesystem::path& document);
  // A DIMAP file that is no scene, or an image of one; described for the user.
  static DeliveryItem Skipped(const std::filesystem::path& path, const std::filesystem::path& document, DimapKind kind,
                              std::string description);
  // A path that could not be examined, and why.
  static DeliveryItem Unreadable(const std::filesystem::path& path, std::string why);

  Role role = Role::kScene;
  std::filesystem::path path;      // the operand, or the file found in a folder
  std::filesystem::path document;  // the DIMAP document of the scene or the skipped file; empty when none
  bool byImage = false;            // a scene: hand path to the plug-in as an image; else present document
  DimapKind kind = DimapKind::kNone;
  std::string description;  // skipped: what it is ("RPC model of DIM_..."); unreadable: why
  // A scene, when the fields were asked for: what its product document holds of them; nothing when
  // it has no readable DIMAP document.
  std::optional<DocumentFields> fields;

  // A scene: the document presented to the plug-in for it; nothing when path is handed as it is.
  std::optional<std::filesystem::path> DocumentToPresent() const {
    if (byImage) return std::nullopt;
    return document;
  }

 private:
  DeliveryItem() = default;
};

// In: the operands in order; whether a file named is a DIMAP document whatever it holds (--dimap);
// whether the scenes' fields are wanted (read in the same parse as the heads of their documents).
// Out: every scene, skipped file and unreadable path, in the order of the operands and, within a
// folder, of the names.
std::vector<DeliveryItem> FindDeliveryItems(const std::vector<std::filesystem::path>& operands, bool dimapDocuments,
                                            bool withFields = false);

// In: an image. Out: the support file the plug-in's rule names for it: its folder, its name without
// the extension, ".xml".
std::filesystem::path SupportFileNameOf(const std::filesystem::path& image);

// In: a support file the plug-in did not take. Out: why it cannot be read ("is not a regular
// file", what stat says of a link loop, ...), or "" when there is nothing there or it is a readable file.
std::string UnreadableSupportFile(const std::filesystem::path& supportFile);

#endif  // PLEIADES_HOST_PROGRAM_DELIVERY_H
