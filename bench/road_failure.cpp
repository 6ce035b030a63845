/*
 * Words the outcome of a road from its validity and the step that failed.
 */
#include "bench/road_failure.h"

#include "tests/support/record_checks.h"

std::string RoadFailure(const SceneRoad& road) {
  // Tested before the failed step: an invalid scene gets this text whatever road.failed holds, and
  // no report messages.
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
  for (const std::string& message : ReportMessages(road.FailureReport())) text += ": " + message;
  return text;
}
