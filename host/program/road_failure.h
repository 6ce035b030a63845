// How a scene's failure reaches the user: one line in the host's words, then the report chain the
// plug-in handed back, through the toolkit's printer.
#ifndef PLEIADES_HOST_PROGRAM_ROAD_FAILURE_H
#define PLEIADES_HOST_PROGRAM_ROAD_FAILURE_H

#include <string>

#include "host/plugin_loader/scene_road.h"

// In: the scene as the user named it, a road that failed. Out: what failed, in the host's words,
// and the report chain of the failed step, written to standard error.
void PrintRoadFailure(const std::string& named, const SceneRoad& road);
// In: the scene as the user named it, a failure of the host itself. Out: written to standard error.
void PrintHostFailure(const std::string& named, const std::string& what);

#endif  // PLEIADES_HOST_PROGRAM_ROAD_FAILURE_H
