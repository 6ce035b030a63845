// One scene as the user named it and as the plug-in is given it: an image path as it is, or,
// with --dimap, a document presented under the support-file name (see dimap_presentation.h).
#ifndef PLEIADES_HOST_PROGRAM_SCENE_TARGET_H
#define PLEIADES_HOST_PROGRAM_SCENE_TARGET_H

#include <filesystem>
#include <optional>
#include <string>

#include "host/program/dimap_presentation.h"

class SceneTarget {
 public:
  // In: the path the user named; whether it names a DIMAP document rather than an image.
  // Throws std::runtime_error when a document cannot be presented.
  SceneTarget(const std::filesystem::path& named, bool dimapDocument);

  // The image name to hand to the plug-in.
  const std::filesystem::path& Image() const noexcept;
  // The path the user named.
  const std::filesystem::path& Named() const noexcept { return named_; }
  // In: a file name the plug-in handed back (UTF-8). Out: the name to show the user: the real
  // document in place of its presented link, else the name itself.
  std::string ShownName(const std::string& pluginName) const;

 private:
  std::filesystem::path named_;
  std::optional<PresentedDocument> presented_;
};

#endif  // PLEIADES_HOST_PROGRAM_SCENE_TARGET_H
