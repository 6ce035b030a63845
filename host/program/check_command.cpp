// pleiades-host check: pleiadesIsFileValid over every scene found, with the reason for every scene
// that is not valid, and a closing count of scenes and of what was skipped. Exit status 0 only when
// at least one scene was found and all were valid, whatever else the operands hold.
//
// invalid: the plug-in examined the scene and said no (no support file beside the image and no
// product document naming it, or a document that is not a Pleiades or Pleiades Neo document);
// unreadable: it could not be examined (a path that does not exist, a folder or support file this
// user cannot read, a support file that is no regular file); duplicate: a second scene document
// naming the tiles of another (delivery.h), counted apart from the scenes and failing the check.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/delivery_tally.h"
#include "host/program/geometry_check.h"
#include "host/program/progress_bar.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

struct Finding {
  SceneStatus status;
  std::string reason;
  std::optional<SceneGeometryCheck> geometry = std::nullopt;  // with --geometry, of a valid scene
};

// In: the plug-in, one scene's target. Out: the verdict and, when not valid, why.
Finding TestScene(const PluginExports& plugin, const SceneTarget& target) {
  const PrintedLines quiet(&target);  // the validity test prints nothing; what it would, is dropped
  const SceneNames scene(target.Image());
  if (CallIsFileValid(plugin, scene).Valid()) return {SceneStatus::kValid, ""};
  if (target.PresentedDocumentPath()) return {SceneStatus::kInvalid, "not a Pleiades or Pleiades Neo DIMAP document"};

  const SupportFilesAnswer supportFiles = CallIdentifySupportFiles(plugin, scene);
  if (supportFiles.SupportFile() == nullptr) {
    const std::string unreadable = UnreadableSupportFile(SupportFileNameOf(target.Image()));
    if (!unreadable.empty()) return {SceneStatus::kUnreadable, unreadable};
    return {SceneStatus::kInvalid, "no support file beside it, and no product document of its folder names it"};
  }
  const std::filesystem::path supportFile = PathOfHostText(supportFiles.SupportFile());
  if (access(supportFile.c_str(), R_OK) != 0) return {SceneStatus::kUnreadable, "cannot read its support file"};
  return {SceneStatus::kInvalid, "its support file is not a Pleiades or Pleiades Neo DIMAP document"};
}

Finding Check(const PluginExports& plugin, const DeliveryItem& item, bool geometry) {
  switch (item.role) {
    case DeliveryItem::Role::kSkipped:
      return {SceneStatus::kSkipped, item.description};
    case DeliveryItem::Role::kUnreadable:
      return {SceneStatus::kUnreadable, item.description};
    case DeliveryItem::Role::kDuplicate:
      return {SceneStatus::kDuplicate, item.description};
    case DeliveryItem::Role::kScene:
      break;
  }
  try {
    const SceneTarget target(item.path, item.DocumentToPresent());
    Finding finding = TestScene(plugin, target);
    if (geometry && finding.status == SceneStatus::kValid) {
      finding.geometry = RunGeometryCheck(plugin, target, item.document, item.byImage);
    }
    return finding;
  } catch (const std::runtime_error& error) {
    return {SceneStatus::kUnreadable, error.what()};
  }
}

// The geometry lines of one valid scene: "geometry   PATH: holds" or ": fails: why; why", then the
// numbers; the plug-in's report when its record could not be made.
void PrintGeometry(const DeliveryItem& item, const SceneGeometryCheck& geometry) {
  for (const std::string& line : geometry.printed) std::fprintf(stderr, "%s\n", line.c_str());
  if (!geometry.roadFailure.empty()) {
    std::printf("%-10s %s: %s", "geometry", item.path.string().c_str(), geometry.roadFailure.c_str());
    return;
  }
  const std::vector<std::string> failures = geometry.report.Failures();
  std::string verdict = failures.empty() ? "holds" : "fails: ";
  for (size_t i = 0; i < failures.size(); ++i) verdict.append(i == 0 ? "" : "; ").append(failures[i]);
  std::printf("%-10s %s: %s\n%s\n", "geometry", item.path.string().c_str(), verdict.c_str(),
              GeometryText(geometry.report).c_str());
  std::fflush(stdout);
}

}  // namespace

int RunCheck(const CommandInput& input, const CheckOptions& options) {
  if (options.json) return RunInfo(input, InfoOptions{true, true, options.geometry});
  const bool verbose = options.verbose;
  size_t geometryHeld = 0, geometryFailed = 0;
  const std::vector<DeliveryItem> items = FindDeliveryItems(input.paths, {input.dimapDocuments, input.followLinks});
  DeliveryTally tally;
  size_t scenesDone = 0;
  {
    ProgressBar progress(CountScenes(items));
    RunInOrder<Finding>(
        items.size(), input.jobs, [&](size_t i) { return Check(input.plugin, items[i], options.geometry); },
        [&](size_t i, Finding& finding) {
          const DeliveryItem& item = items[i];
          tally.Count(item, finding.status);
          if (item.role == DeliveryItem::Role::kScene) ++scenesDone;
          const auto lock = LockOutput();
          if (Interrupted()) return;
          if (finding.status != SceneStatus::kValid || verbose) {
            if (finding.status == SceneStatus::kSkipped && !verbose) {
              progress.Show(scenesDone, item.path.filename().string());
              return;
            }
            progress.Clear();
            std::printf("%-10s %s%s%s\n", SceneStatusName(finding.status), TerminalText(item.path.string()).c_str(),
                        finding.reason.empty() ? "" : ": ", TerminalText(finding.reason).c_str());
            std::fflush(stdout);
          }
          if (finding.geometry) {
            progress.Clear();
            PrintGeometry(item, *finding.geometry);
            ++(finding.geometry->Failed() ? geometryFailed : geometryHeld);
          }
          progress.Show(scenesDone, item.path.filename().string());
        });
  }
  if (Interrupted()) return InterruptedExitStatus();
  const size_t scenes = tally.Scenes();
  const size_t valid = tally.Of(SceneStatus::kValid);
  const std::string geometryText = options.geometry ? "; geometry held by " + std::to_string(geometryHeld) +
                                                          ", failed by " + std::to_string(geometryFailed)
                                                    : std::string();
  std::printf("%s: %zu valid, %zu invalid, %zu unreadable%s%s%s\n", tally.ScenesText().c_str(), valid,
              tally.Of(SceneStatus::kInvalid), tally.Of(SceneStatus::kUnreadable), geometryText.c_str(),
              tally.DuplicatesText().c_str(), tally.SkippedText().c_str());
  return scenes > 0 && valid == scenes && geometryFailed == 0 && tally.Of(SceneStatus::kDuplicate) == 0 ? 0 : 1;
}
