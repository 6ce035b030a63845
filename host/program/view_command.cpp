// pleiades-host view: extraction of the handle, then the plug-in's support-file viewer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/delivery_tally.h"
#include "host/program/interruption.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"
#include "host/toolkit/host_extras.h"

namespace {

int Fail(const std::string& named, const std::string& what) {
  WriteLines({}, "pleiades-host: " + TerminalText(named) + ": " + TerminalText(what) + "\n");
  return 1;
}

int View(const CommandInput& input, const DeliveryItem& item) {
  const SceneTarget target(item.path, item.DocumentToPresent(), item.ImageToHand());
  std::string printed;
  SceneRoad road;
  {
    const PrintedLines lines(&target);
    road = RunSceneRoad(input.plugin, SceneNames(target.Image()), RoadEnd::kHandle);
    for (const std::string& line : lines.Lines()) printed += TerminalText(line) + "\n";
  }
  if (road.failed != RoadStep::kNone) {
    WriteLines({}, printed + "pleiades-host: " + TerminalText(item.path.string()) + ": " +
                       RoadFailureText(road.failed) + "\n" + PrintedChain(road.FailureReport(), target));
    return 1;
  }
  WriteLines({}, printed + "pleiades-host: showing " +
                     TerminalText(target.ShownPath(PathOfHostText(road.supportFiles.SupportFile())).string()) + "\n");
  ErrorReport* report = nullptr;
  ErrorReport* failure = nullptr;
  int32_t shown = -1;
  {
    // The viewer writes to standard output, or hands the terminal to a pager: an interruption
    // waits for it (see interruption.h).
    const auto lock = LockOutput();
    const char* pager = std::getenv("PAGER");
    std::optional<PagerShown> pagerShown;
    if (isatty(STDOUT_FILENO) == 1 && pager != nullptr && *pager != 0) pagerShown.emplace();
    input.plugin.editSensorMetaData(road.MetaData(), 0, &report);
    // The plug-in keeps what its viewer says to itself; the toolkit tells the host.
    shown = zkqvw_TakeViewOutcome(&failure);
  }
  const OwnedReport viewReport(report);
  const OwnedReport viewFailure(failure);
  if (viewReport != nullptr || shown != 1) {
    const std::string why = shown == -1 ? "the plug-in did not show its support file" : "cannot show the document";
    WriteLines({}, "pleiades-host: " + TerminalText(item.path.string()) + ": " + why + "\n" +
                       PrintedChain(viewFailure != nullptr ? viewFailure.get() : viewReport.get(), target));
    return 1;
  }
  return 0;
}

}  // namespace

int RunView(const CommandInput& input) {
  const std::string named = input.paths.front().string();
  const std::vector<DeliveryItem> items = FindDeliveryItems(input.paths, {input.dimapDocuments, input.followLinks});
  // A folder's one scene is shown, whatever else it holds (its RPC model, lineage, ...); a duplicate
  // named by itself is the scene the user means.
  const DeliveryItem* scene = nullptr;
  size_t scenes = 0;
  for (const DeliveryItem& item : items) {
    if (item.role == DeliveryItem::Role::kUnreadable) return Fail(item.path.string(), item.description);
    const bool duplicateNamed = item.role == DeliveryItem::Role::kDuplicate && items.size() == 1;
    if (item.role != DeliveryItem::Role::kScene && !duplicateNamed) continue;
    if (scene == nullptr) scene = &item;
    ++scenes;
  }
  if (scenes == 0 && items.size() == 1) return Fail(named, items.front().WhyNoScene());
  if (scenes != 1) {
    return Fail(named, "view shows one scene; this holds " +
                           (scenes == 0 ? std::string("no scene") : Counted(scenes, "scene", "scenes")));
  }
  try {
    const int status = View(input, *scene);
    return Interrupted() ? InterruptedExitStatus() : status;
  } catch (const std::runtime_error& error) {
    return Fail(named, error.what());
  }
}
