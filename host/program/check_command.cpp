// pleiades-host check: every scene found goes the whole road (the validity test, the load of its
// metadata, its generic parameters) and the files its document names are looked for, with the
// reason for every scene that did not get through and a closing count of scenes and of what was
// skipped. --quick runs the validity test alone. Exit status 0 only when at least one scene was
// found and every one loaded complete (with --quick: was valid), whatever else the operands hold.
//
// incomplete: loaded, but an image tile its document names is not there (named_files.h);
// invalid: the plug-in examined the scene and said no (no support file beside the image and no
// product document naming it, or a document that is not a Pleiades or Pleiades Neo document);
// failed: valid, but its metadata or generic parameters could not be made (with the cause the
// plug-in printed); unreadable: it could not be examined (a path that does not exist, a folder or
// support file this user cannot read, a support file that is no regular file); duplicate: a second
// scene document naming the tiles of another (delivery.h), counted apart from the scenes and
// failing the check. A loaded scene whose ephemeris or attitude list does not cover all its lines
// (scene_geometry.h: beyond them its record's samples are extrapolated) gets an "uncovered" line
// too, and fails the check.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/delivery_tally.h"
#include "host/program/geometry_check.h"
#include "host/program/named_files.h"
#include "host/program/progress_bar.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"
#include "host/toolkit/host_extras.h"

namespace {

struct Finding {
  SceneStatus status;
  std::string reason;
  std::string cause = std::string();                          // failed: the cause the plug-in printed; "" when none
  std::optional<SceneGeometryCheck> geometry = std::nullopt;  // with --geometry, of a valid or loaded scene
  NamedFiles files = NamedFiles();                            // what the document of a valid scene names
  std::optional<SceneCoverage> coverage = std::nullopt;       // what the lists of a loaded scene cover
};

// In: a scene's target and the support file the plug-in found for it (null: none) after its
// validity test said no. Out: invalid or unreadable, and why.
Finding Refused(const SceneTarget& target, const ZkChar* supportFile) {
  if (target.PresentedDocumentPath()) return {SceneStatus::kInvalid, "not a Pleiades or Pleiades Neo DIMAP document"};
  if (supportFile == nullptr) {
    const std::string unreadable = UnreadableSupportFile(SupportFileNameOf(target.Image()));
    if (!unreadable.empty()) return {SceneStatus::kUnreadable, unreadable};
    return {SceneStatus::kInvalid, "no support file beside it, and no product document of its folder names it"};
  }
  const std::filesystem::path path = PathOfHostText(supportFile);
  if (access(path.c_str(), R_OK) != 0) return {SceneStatus::kUnreadable, "cannot read its support file"};
  return {SceneStatus::kInvalid, "its support file is not a Pleiades or Pleiades Neo DIMAP document"};
}

// --quick. In: the plug-in, one scene's target. Out: the verdict of the validity test and, when not
// valid, why.
Finding TestScene(const PluginExports& plugin, const SceneTarget& target) {
  const PrintedLines quiet(&target);  // the validity test prints nothing; what it would, is dropped
  const SceneNames scene(target.Image());
  if (CallIsFileValid(plugin, scene).Valid()) return {SceneStatus::kValid, ""};
  if (target.PresentedDocumentPath()) return Refused(target, nullptr);
  const SupportFilesAnswer supportFiles = CallIdentifySupportFiles(plugin, scene);
  return Refused(target, supportFiles.SupportFile());
}

// The innermost message of a report chain ("Cannot load metadata"); "" for none.
std::string InnermostMessage(const ErrorReport* report) {
  std::string message;
  for (const ErrorReport* r = report; r != nullptr; r = zkerr_ReportPrevious(r)) {
    message = zktxt::ToUtf8(zkerr_ReportMessage(r));
  }
  return message;
}

// The whole road of one scene, as info takes it. Out: loaded, failed with the cause the plug-in
// printed (else the innermost report it handed back), or why it was refused; of a loaded scene
// what its lists cover and, with geometry, its geometry check on the same road.
Finding RunWholeRoad(const PluginExports& plugin, const DeliveryItem& item, const SceneTarget& target, bool geometry,
                     RefractionChoice refraction, const Refinement* refinement) {
  const PrintedLines printed(&target);  // kept: the cause of a failed load is among them
  // The host application asks the instance's name before each scene.
  const HostText instanceName = CallQueryDLLInstance(plugin);
  const SceneRoad road = RunSceneRoad(plugin, SceneNames(target.Image()), RoadEnd::kGenericParameters);
  if (road.failed == RoadStep::kSupportFiles || (road.failed != RoadStep::kNone && !road.validity.Valid())) {
    return Refused(target, road.supportFiles.SupportFile());
  }
  // The scene's document: the one presented, or the support file the plug-in found beside the image.
  DeliveryFile document = item.DocumentFile();
  if (item.byImage && road.supportFiles.SupportFile() != nullptr) {
    document = DeliveryFile::OnDisk(target.ShownPath(PathOfHostText(road.supportFiles.SupportFile())));
  }
  NamedFiles files = road.validity.Valid() && !document.Empty() ? ReadNamedFiles(document) : NamedFiles();
  if (road.failed != RoadStep::kNone) {
    Finding failed{SceneStatus::kFailed, RoadFailureText(road.failed), PrintedCause(printed.Lines())};
    const std::string why =
        failed.cause.empty() ? target.ShownText(InnermostMessage(road.FailureReport())) : failed.cause;
    if (!why.empty()) failed.reason += ": " + why;
    failed.files = std::move(files);
    return failed;
  }
  // Loaded; incomplete when a tile its document names is not there.
  Finding loaded{SceneStatus::kLoaded, ""};
  if (files.MissingTiles() > 0) loaded = {SceneStatus::kIncomplete, MissingText(files)};
  loaded.files = std::move(files);
  loaded.coverage = CoverageOf(road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr);
  if (geometry) {
    SceneGeometryCheck check;
    check.report = CheckSceneGeometry(road, document, refraction, refinement);
    check.printed = printed.Lines();
    loaded.geometry = std::move(check);
  }
  return loaded;
}

Finding Check(const CommandInput& input, const DeliveryItem& item, const CheckOptions& options) {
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
    const SceneTarget target(item.path, item.DocumentToPresent(), item.ImageToHand());
    if (!options.quick) {
      return RunWholeRoad(input.plugin, item, target, options.geometry, input.refraction, options.refinement.get());
    }
    Finding finding = TestScene(input.plugin, target);
    if (options.geometry && finding.status == SceneStatus::kValid) {
      finding.geometry = RunGeometryCheck(input.plugin, target, item.DocumentFile(), item.byImage, input.refraction,
                                          options.refinement.get());
    }
    return finding;
  } catch (const std::runtime_error& error) {
    return {SceneStatus::kUnreadable, error.what()};
  }
}

// "invalid    PATH: reason", the status padded to ten; the path and the reason shown on a terminal.
std::string FindingLine(const std::string& status, const std::string& path, const std::string& reason) {
  return status + std::string(status.size() < 10 ? 10 - status.size() : 0, ' ') + " " + TerminalText(path) +
         (reason.empty() ? "" : ": " + TerminalText(reason)) + "\n";
}

// The geometry lines of one valid scene: "geometry   PATH: holds" or ": fails: why; why", then the
// numbers; the plug-in's report when its record could not be made. Out: them; err: the lines the
// plug-in printed meanwhile.
std::string GeometryLines(const DeliveryItem& item, const SceneGeometryCheck& geometry, std::string& err) {
  for (const std::string& line : geometry.printed) err += TerminalText(line) + "\n";
  const std::string shown = TerminalText(item.path.string());
  // The host's words, then the report chain as PrintedChain shows it.
  if (!geometry.roadFailure.empty()) return "geometry   " + shown + ": " + geometry.roadFailure;
  const std::vector<std::string> failures = geometry.report.Failures();
  std::string verdict = failures.empty() ? "holds" : "fails: ";
  for (size_t i = 0; i < failures.size(); ++i) verdict.append(i == 0 ? "" : "; ").append(failures[i]);
  return "geometry   " + shown + ": " + TerminalText(verdict) + "\n" + GeometryText(geometry.report) + "\n";
}

// " (2: Look angle information not available!; 1: Invalid epsgCode)": the failed scenes by cause,
// in the order first met; "" when none failed.
std::string FailedText(const std::vector<std::pair<std::string, size_t>>& causes) {
  std::string text;
  for (const auto& [cause, count] : causes) {
    text += (text.empty() ? " (" : "; ") + std::to_string(count) + ": " + TerminalText(cause);
  }
  return text.empty() ? text : text + ")";
}

}  // namespace

int RunCheck(const CommandInput& input, const CheckOptions& options) {
  if (options.json) {
    return RunInfo(
        input,
        InfoOptions{.json = true, .geometry = options.geometry, .incomplete = true, .refinement = options.refinement});
  }
  const bool verbose = options.verbose;
  size_t geometryHeld = 0, geometryFailed = 0;
  const std::vector<DeliveryItem> items =
      FindDeliveryItems(input.paths, {input.dimapDocuments, input.followLinks, /*withFields=*/false, input.jobs});
  DeliveryTally tally;
  size_t scenesDone = 0;
  std::vector<std::pair<std::string, size_t>> failedCauses;
  size_t otherMissing = 0, otherMissingScenes = 0;  // named files besides the tiles not there
  size_t uncovered = 0;                             // loaded scenes whose lists do not cover their rows
  {
    ProgressBar progress(CountScenes(items));
    RunInOrder<Finding>(
        items.size(), input.jobs, [&](size_t i) { return Check(input, items[i], options); },
        [&](size_t i, Finding& finding) {
          const DeliveryItem& item = items[i];
          tally.Count(item, finding.status);
          if (item.role == DeliveryItem::Role::kScene) ++scenesDone;
          if (finding.status == SceneStatus::kFailed) {
            // By the cause the plug-in printed, else by what the host says failed.
            const std::string cause = finding.cause.empty() ? finding.reason : finding.cause;
            const auto same = std::find_if(failedCauses.begin(), failedCauses.end(),
                                           [&](const auto& counted) { return counted.first == cause; });
            if (same == failedCauses.end()) {
              failedCauses.emplace_back(cause, 1);
            } else {
              ++same->second;
            }
          }
          const SceneStatus passed = options.quick ? SceneStatus::kValid : SceneStatus::kLoaded;
          if (const size_t others = finding.files.MissingOthers(); others > 0) {
            otherMissing += others;
            ++otherMissingScenes;
          }
          std::string lines;
          if ((finding.status != passed || verbose) && (finding.status != SceneStatus::kSkipped || verbose)) {
            lines = FindingLine(SceneStatusName(finding.status), item.path.string(), finding.reason);
            if (verbose) lines += MissingLines(finding.files, "  ");
          }
          if (finding.coverage && !finding.coverage->Covers()) {
            lines += FindingLine("uncovered", item.path.string(), finding.coverage->Text());
            ++uncovered;
          }
          if (!lines.empty() || finding.geometry) {
            const auto lock = LockOutput();
            if (Interrupted()) return;
            progress.Clear();
          }
          WriteLines(lines);
          if (finding.geometry) {
            std::string printed;
            const std::string geometryLines = GeometryLines(item, *finding.geometry, printed);
            WriteLines("", printed);
            WriteLines(geometryLines);
            ++(finding.geometry->Failed() ? geometryFailed : geometryHeld);
          }
          const auto lock = LockOutput();
          if (!Interrupted()) progress.Show(scenesDone, item.path.filename().string());
        });
  }
  if (Interrupted()) return InterruptedExitStatus();
  const SceneStatus passed = options.quick ? SceneStatus::kValid : SceneStatus::kLoaded;
  const size_t scenes = tally.Scenes();
  const size_t good = tally.Of(passed);
  const std::string geometryText = options.geometry ? "; geometry held by " + std::to_string(geometryHeld) +
                                                          ", failed by " + std::to_string(geometryFailed)
                                                    : std::string();
  const std::string roadText = options.quick ? std::string()
                                             : ", " + std::to_string(tally.Of(SceneStatus::kFailed)) + " failed" +
                                                   FailedText(failedCauses) + ", " +
                                                   std::to_string(tally.Of(SceneStatus::kIncomplete)) + " incomplete";
  const std::string missingText = otherMissing == 0
                                      ? std::string()
                                      : "; " + Counted(otherMissing, "other named file", "other named files") +
                                            " missing in " + Counted(otherMissingScenes, "scene", "scenes") +
                                            (verbose ? "" : " (--verbose lists them)");
  const std::string uncoveredText = uncovered == 0
                                        ? std::string()
                                        : "; " + Counted(uncovered, "scene", "scenes") + " uncovered by " +
                                              (uncovered == 1 ? "its" : "their") + " ephemeris and attitude lists";
  WriteLines(tally.ScenesText() + ": " + std::to_string(good) + " " + SceneStatusName(passed) + roadText + ", " +
             std::to_string(tally.Of(SceneStatus::kInvalid)) + " invalid, " +
             std::to_string(tally.Of(SceneStatus::kUnreadable)) + " unreadable" + missingText + uncoveredText +
             geometryText + tally.DuplicatesText() + tally.SkippedText() + "\n");
  return scenes > 0 && good == scenes && uncovered == 0 && geometryFailed == 0 && tally.Of(SceneStatus::kDuplicate) == 0
             ? 0
             : 1;
}
