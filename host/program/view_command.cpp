// pleiades-host view: extraction of the handle, then the plug-in's support-file viewer.
#include <cstdio>
#include <stdexcept>

#include "host/program/commands.h"
#include "host/program/interruption.h"
#include "host/program/road_failure.h"
#include "host/program/scene_target.h"

int RunView(const CommandInput& input) {
  const std::filesystem::path& named = input.paths.front();
  try {
    const SceneTarget target(named, input.dimapDocuments);
    const SceneRoad road = RunSceneRoad(input.plugin, SceneNames(target.Image()), RoadEnd::kHandle);
    if (road.failed != RoadStep::kNone) {
      PrintRoadFailure(named.string(), road);
      return 1;
    }
    std::fprintf(stderr, "pleiades-host: showing %s\n",
                 target.ShownName(zktxt::ToUtf8(road.supportFiles.SupportFile())).c_str());
    ErrorReport* report = nullptr;
    input.plugin.editSensorMetaData(road.MetaData(), 0, &report);
    const OwnedReport viewReport(report);
    if (viewReport != nullptr) {
      zkerr_PrintErrorReport(viewReport.get(), 0, 2);
      return 1;
    }
  } catch (const std::runtime_error& error) {
    PrintHostFailure(named.string(), error.what());
    return 1;
  }
  return Interrupted() ? InterruptedExitStatus() : 0;
}
