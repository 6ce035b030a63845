// What the robustness tests share: the plug-in loaded once per test program, the documents they
// start from, and the whole road run on a support file written for the occasion.
#ifndef PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H
#define PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H

#include <filesystem>
#include <string>
#include <string_view>

#include "host/plugin_loader/plugin_library.h"
#include "tests/robustness/whole_road.h"

// The plug-in of this build, loaded on first use and kept for the rest of the program.
const PluginLibrary& Plugin();

// A full, cropped PHR_SENSOR document of the ground segment (read from the shared folder).
std::filesystem::path RealPhrDocument();
// The Pleiades Neo sample scene the project ships.
std::filesystem::path PneoSample();

// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

// Writes bytes as the support file scene.xml of the image scene.tif in a fresh folder and runs
// the whole road on that image.
RoadOutcome RunRoadOn(std::string_view supportFileBytes, InjectedFault fault = InjectedFault::kNone);

#endif  // PLEIADES_TESTS_ROBUSTNESS_ROAD_FIXTURE_H
