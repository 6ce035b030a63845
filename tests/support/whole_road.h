// The road of one scene through the plug-in's exports, as a host drives it, with every rule of
// the C boundary checked on the way: validity, identification, extraction, generic parameters
// (from a handle with a tree, refilled, and from one without), and release. It takes the steps of
// the host's scene road (host/plugin_loader/scene_road.h) and holds each answer to the rules.
// Shared by the robustness tests and the fuzz target of the whole road.
#ifndef PLEIADES_TESTS_SUPPORT_WHOLE_ROAD_H
#define PLEIADES_TESTS_SUPPORT_WHOLE_ROAD_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin_loader/plugin_library.h"

struct RoadOutcome {
  int32_t valid = -1;                         // what pleiadesIsFileValid said
  bool extracted = false;                     // pleiadesExtractSensorMetaData gave a handle
  std::vector<std::string> extractReport;     // the report chain it handed over, outermost first
  std::vector<std::string> emptyTexts;        // the texts of the extracted tree it does not hold (EmptyTreeTexts)
  bool parameters = false;                    // the generic parameters came from the extracted handle
  std::vector<std::string> parametersReport;  // the report chain of that call, outermost first
  bool parametersFromBareHandle = false;      // ... and from a handle without a tree
  std::vector<std::string> bareReport;        // the report chain of the second call, outermost first
  bool bareLoaded = false;                    // that call left a tree on the handle without one
  std::vector<std::string> bareEmptyTexts;    // the texts of that tree it does not hold (EmptyTreeTexts)
  std::vector<std::string> printed;           // every line the report printer wrote meanwhile
  std::vector<std::string> violations;        // boundary rules the road saw broken
  int64_t liveBlocksLeft = 0;                 // host-heap blocks still live after the road
};

// What the caller has made go wrong on purpose during the road.
enum class InjectedFault {
  kNone,               // every call must agree with every other
  kLibraryThrows,      // one DIMAP library operation throws: one call may fail, with its report
  kAllocationRefused,  // one host-heap allocation is refused: one call may fail, even silently
};

// Runs the road for the image imageUtf8, whose support file the caller has written beside it,
// capturing the report printer's lines for the duration of the call.
// Of exports, the road calls those of validity, identification, extraction, generic parameters and
// release; the others may be null.
RoadOutcome RunWholeRoad(const PluginExports& exports, const std::string& imageUtf8,
                         InjectedFault fault = InjectedFault::kNone);

// Writes supportFileBytes as the support file scene.xml of the image scene.tif in a fresh
// temporary folder and runs the road on that image.
RoadOutcome RunWholeRoadOn(const PluginExports& exports, std::string_view supportFileBytes,
                           InjectedFault fault = InjectedFault::kNone);

// Everything the outcome says, one fact a line, for a failure message.
std::string Describe(const RoadOutcome& outcome);

#endif  // PLEIADES_TESTS_SUPPORT_WHOLE_ROAD_H
