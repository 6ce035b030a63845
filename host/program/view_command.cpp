// pleiades-host view: extraction of the handle, then the plug-in's support-file viewer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

int Fail(const std::string& named, const std::string& what) {
  std::fprintf(stderr, "pleiades-host: %s: %s\n", TerminalText(named).c_str(), TerminalText(what).c_str());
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
  std::fputs(printed.c_str(), stderr);
  if (road.failed != RoadStep::kNone) {
    Fail(item.path.string(), RoadFailureText(road.failed));
    std::fputs(PrintedChain(road.FailureReport(), target).c_str(), stderr);
    return 1;
  }
  std::fprintf(stderr, "pleiades-host: showing %s\n",
               TerminalText(target.ShownPath(PathOfHostText(road.supportFiles.SupportFile())).string()).c_str());
  ErrorReport* report = nullptr;
  {
    // The viewer writes to standard output, or hands the terminal to a pager: an interruption
    // waits for it (see interruption.h).
    const auto lock = LockOutput();
    const char* pager = std::getenv("PAGER");
    std::optional<PagerShown> pagerShown;
    if (isatty(STDOUT_FILENO) == 1 && pager != nullptr && *pager != 0) pagerShown.emplace();
    input.plugin.editSensorMetaData(road.MetaData(), 0, &report);
  }
  const OwnedReport viewReport(report);
  if (viewReport != nullptr) {
    std::fputs(PrintedChain(viewReport.get(), target).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int RunView(const CommandInput& input) {
  const std::string named = input.paths.front().string();
  const std::vector<DeliveryItem> items = FindDeliveryItems(input.paths, {input.dimapDocuments, input.followLinks});
  if (items.size() != 1) return Fail(named, "view shows one scene; this holds " + std::to_string(items.size()));
  const DeliveryItem& item = items.front();
  if (item.role == DeliveryItem::Role::kSkipped) return Fail(named, item.WhyNoScene());
  if (item.role == DeliveryItem::Role::kUnreadable) return Fail(named, item.description);
  // A duplicate named by itself (view shows one scene) is shown as the scene the user means.
  try {
    const int status = View(input, item);
    return Interrupted() ? InterruptedExitStatus() : status;
  } catch (const std::runtime_error& error) {
    return Fail(named, error.what());
  }
}
