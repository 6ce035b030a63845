// A scene's record and tree, got the way the host program gets them: the document presented to the
// plug-in of this build, the scene road run to the generic parameters.
#ifndef PLEIADES_TESTS_GEOMETRY_LOADED_SCENE_H
#define PLEIADES_TESTS_GEOMETRY_LOADED_SCENE_H

#include <filesystem>
#include <memory>

#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"

struct LoadedScene {
  std::unique_ptr<PresentedDocument> presented;
  SceneRoad road;
  const GenericParameters& Record() const { return *road.Parameters(); }
  const DimData& Tree() const { return *road.MetaData()->dimData; }
};

// Throws std::runtime_error when the road does not get to the generic parameters.
LoadedScene LoadScene(const std::filesystem::path& document);

#endif  // PLEIADES_TESTS_GEOMETRY_LOADED_SCENE_H
