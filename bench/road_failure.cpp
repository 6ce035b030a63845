#include "bench/road_failure.h"

#include "host/toolkit/host_extras.h"

std::string RoadFailure(const SceneRoad& road) {
  if (!road.validity.Valid()) return "not a valid support file";
  const char* step = "";
  switch (road.failed) {
    case RoadStep::kNone:
      return "";
    case RoadStep::kSupportFiles:
      step = "no support file";
      break;
    case RoadStep::kExtraction:
      step = "extraction failed";
      break;
    case RoadStep::kGenericParameters:
      step = "generic parameters failed";
      break;
  }
  std::string text = step;
  for (const ErrorReport* report = road.FailureReport(); report != nullptr; report = zkerr_ReportPrevious(report)) {
    text += ": " + zktxt::ToUtf8(zkerr_ReportMessage(report));
  }
  return text;
}
