// What the robustness tests share: the plug-in of this build (BuildPlugin), the documents they start from, and
// the whole road run on a support file written for the occasion.
#ifndef PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H
#define PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H

#include <filesystem>
#include <string_view>

#include "tests/support/document_folders.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_road.h"

// A full, cropped PHR_SENSOR document of the ground segment.
inline std::filesystem::path RealPhrDocument() {
  return RealDocument("phr", "DIM_PHR1B_P_202501190507591_SEN_7249970101-1.XML");
}

// The Pleiades Neo sample scene the project ships.
inline std::filesystem::path PneoSample() { return SampleDocument("pneo"); }

// The whole road on the support file supportFileBytes of a fresh scene.
inline RoadOutcome RunRoadOn(std::string_view supportFileBytes, InjectedFault fault = InjectedFault::kNone) {
  return RunWholeRoadOn(BuildPlugin().Exports(), supportFileBytes, fault);
}

#endif  // PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H
