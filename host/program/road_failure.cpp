/*
 * Words a failure for standard error: PrintRoadFailure turns the failed step into text, sends it
 * through PrintHostFailure, then prints the report chain if the road has one.
 */
#include "host/program/road_failure.h"

#include <cstdio>

void PrintHostFailure(const std::string& named, const std::string& what) {
  // Buffered results go out first, so that they stand before this message when both streams share
  // a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "pleiades-host: %s: %s\n", named.c_str(), what.c_str());
}

namespace {

const char* FailureText(RoadStep step) {
  switch (step) {
    case RoadStep::kSupportFiles:
      return "no support file beside it (the plug-in looks for the image's name with the extension .xml)";
    case RoadStep::kExtraction:
      return "the plug-in could not load its metadata";
    case RoadStep::kGenericParameters:
      return "the plug-in could not make its generic parameters";
    case RoadStep::kNone:
      break;
  }
  return "the road did not fail";
}

}  // namespace

void PrintRoadFailure(const std::string& named, const SceneRoad& road) {
  PrintHostFailure(named, FailureText(road.failed));
  if (road.FailureReport() != nullptr) zkerr_PrintErrorReport(road.FailureReport(), 0, 2);
}
