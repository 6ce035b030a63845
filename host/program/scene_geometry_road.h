// One scene named by the user, taken down the plug-in's road as info takes it, to its geometry.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_ROAD_H
#define PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_ROAD_H

#include <filesystem>
#include <functional>

#include "host/program/commands.h"
#include "host/program/scene_geometry.h"

// In: the plug-in and options of the command (its refraction choice among them), the path of one
// scene (an image or a document), work on its geometry. Out: work's exit status; or, having said why on standard error,
// 1 when the path is unreadable, holds no scene, the plug-in could not make the scene's record (with the plug-in's
// report, as info gives it) or the record makes no model; 2 when it holds several scenes.
int WithSceneGeometry(const CommandInput& input, const std::filesystem::path& scene,
                      const std::function<int(const SceneGeometry&)>& work);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_ROAD_H
