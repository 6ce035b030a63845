// The readable summary of one scene that `pleiades-host info` prints.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H
#define PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H

#include <ostream>

#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"

// In: the scene as named, the plug-in's instance name (UTF-8) and the road's results (a handle with
// its tree, and the generic parameters when they were made). Out: the summary, written to out.
void WriteSceneSummary(std::ostream& out, const SceneTarget& target, const std::string& instanceName,
                       const SceneRoad& road);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_SUMMARY_H
