#include "host/program/road_failure.h"

#include <cstdio>

void PrintHostFailure(const std::string& named, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "pleiades-host: %s: %s\n", named.c_str(), what.c_str());
}

void PrintRoadFailure(const std::string& named, const SceneRoad& road) {
  PrintHostFailure(named, road.failure);
  if (road.failureReport != nullptr) zkerr_PrintErrorReport(road.failureReport.get(), 0, 2);
}
