// pleiades-host info: the whole road for each scene, shown as a summary or as JSON.
//
// With --json each scene gives exactly one line, also when it fails (then tree and
// genericParameters are null), so that the n-th line always belongs to the n-th scene.
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/program/commands.h"
#include "host/program/generic_parameters_json.h"
#include "host/program/interruption.h"
#include "host/program/road_failure.h"
#include "host/program/scene_summary.h"
#include "host/program/tree_json.h"

namespace {

nlohmann::ordered_json SceneJson(const SceneRoad* road) {
  nlohmann::ordered_json document;
  document["valid"] = road != nullptr && road->validity.Valid();
  const DimData* tree = road != nullptr && road->MetaData() != nullptr ? road->MetaData()->dimData : nullptr;
  document["tree"] = TreeJson(tree);
  document["genericParameters"] = GenericParametersJson(road != nullptr ? road->Parameters() : nullptr);
  return document;
}

void WriteJsonLine(const nlohmann::ordered_json& document) {
  std::cout << document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int RunInfo(const CommandInput& input, bool json) {
  int status = 0;
  bool first = true;
  for (const std::filesystem::path& named : input.paths) {
    if (Interrupted()) return InterruptedExitStatus();
    if (!json && !first) std::cout << '\n';
    first = false;
    try {
      const SceneTarget target(named, input.dimapDocuments);
      // The host application asks the instance's name before each scene.
      const HostText instanceName = CallQueryDLLInstance(input.plugin);
      const SceneRoad road = RunSceneRoad(input.plugin, SceneNames(target.Image()), RoadEnd::kGenericParameters);
      if (json) {
        WriteJsonLine(SceneJson(&road));
      } else {
        WriteSceneSummary(std::cout, target, zktxt::ToUtf8(instanceName.get()), road);
      }
      if (road.failed != RoadStep::kNone) {
        PrintRoadFailure(named.string(), road);
        status = 1;
      }
    } catch (const std::runtime_error& error) {
      if (json) WriteJsonLine(SceneJson(nullptr));
      PrintHostFailure(named.string(), error.what());
      status = 1;
    }
  }
  std::cout.flush();
  return Interrupted() ? InterruptedExitStatus() : status;
}
