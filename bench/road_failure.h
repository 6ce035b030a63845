// Whether a road of the benchmarks went through, and what stopped it when it did not.
#ifndef PLEIADES_BENCH_ROAD_FAILURE_H
#define PLEIADES_BENCH_ROAD_FAILURE_H

#include <string>

#include "host/plugin_loader/scene_road.h"

// The scene is valid and every step of the road succeeded.
inline bool WentThrough(const SceneRoad& road) { return road.validity.Valid() && road.failed == RoadStep::kNone; }

// "" when the road went through, else what failed, with the report chain the plug-in handed back:
// "extraction failed: newest report: its cause: ...".
std::string RoadFailure(const SceneRoad& road);

#endif  // PLEIADES_BENCH_ROAD_FAILURE_H
