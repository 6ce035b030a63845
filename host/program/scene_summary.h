// The readable summary of one scene that `pleiades-host info` prints.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H
#define PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H

#include <ostream>

#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"

// In: the scene as named, the plug-in's instance name (UTF-8), the road's results (a handle with
// its tree, and the generic parameters when they were made) and the lines of what the host read of
// the scene's document (catalog_record.h), shown after what the tree says of the scene. Out: the
// summary, written to out.
void WriteSceneSummary(std::ostream& out, const SceneTarget& target, const std::string& instanceName,
                       const SceneRoad& road, const std::string& documentLines = "");

#endif  // PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H
