/*
 * Presents a document to the plug-in and runs the scene road on the names of its image, throwing
 * unless the road succeeds and generic parameters come back.
 */
#include "tests/geometry/loaded_scene.h"

#include <stdexcept>

#include "tests/support/plugin_under_test.h"

LoadedScene LoadScene(const std::filesystem::path& document) {
  LoadedScene scene;
  scene.presented = std::make_unique<PresentedDocument>(document);
  scene.road = RunSceneRoad(BuildPlugin().Exports(), SceneNames(scene.presented->Image()), RoadEnd::kGenericParameters);
  if (scene.road.failed != RoadStep::kNone || scene.road.Parameters() == nullptr) {
    throw std::runtime_error("the plug-in made no record of " + document.string());
  }
  return scene;
}
