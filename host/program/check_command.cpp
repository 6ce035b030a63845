// pleiades-host check: pleiadesIsFileValid over every scene found, with the reason for every scene
// that is not valid, and a closing count of scenes and of what was skipped. Exit status 0 only when
// at least one scene was found and all were valid, whatever else the operands hold.
//
// invalid: the plug-in examined the scene and said no (no support file beside the image and no
// product document naming it, or a document that is not a Pleiades or Pleiades Neo document);
// unreadable: it could not be examined (a path that does not exist, a folder or support file this
// user cannot read, a support file that is no regular file).
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/progress_bar.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

struct Finding {
  SceneStatus status;
  std::string reason;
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

Finding Check(const PluginExports& plugin, const DeliveryItem& item) {
  switch (item.role) {
    case DeliveryItem::Role::kSkipped:
      return {SceneStatus::kSkipped, item.description};
    case DeliveryItem::Role::kUnreadable:
      return {SceneStatus::kUnreadable, item.description};
    case DeliveryItem::Role::kScene:
      break;
  }
  try {
    return TestScene(plugin, SceneTarget(item.path, item.DocumentToPresent()));
  } catch (const std::runtime_error& error) {
    return {SceneStatus::kUnreadable, error.what()};
  }
}

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "; skipped 4 RPC models, 1 volume index" for what was skipped, by kind, in a fixed order.
std::string SkippedText(const std::map<DimapKind, size_t>& skipped) {
  static const struct {
    DimapKind kind;
    const char* one;
    const char* many;
  } kNames[] = {
      {DimapKind::kRpcModel, "RPC model", "RPC models"},
      {DimapKind::kVolumeIndex, "volume index", "volume indexes"},
      {DimapKind::kLineage, "lineage document", "lineage documents"},
      {DimapKind::kLookUpTable, "look-up table", "look-up tables"},
      {DimapKind::kOrthoProduct, "ortho product", "ortho products"},
      {DimapKind::kOtherProfile, "document of another profile", "documents of another profile"},
  };
  std::string text;
  for (const auto& name : kNames) {
    const auto found = skipped.find(name.kind);
    if (found == skipped.end()) continue;
    text += (text.empty() ? "; skipped " : ", ") + Counted(found->second, name.one, name.many);
  }
  const auto images = skipped.find(DimapKind::kNone);
  if (images != skipped.end()) {
    text += (text.empty() ? "; skipped " : ", ") + Counted(images->second, "image", "images") + " of such documents";
  }
  return text;
}

}  // namespace

int RunCheck(const CommandInput& input, bool verbose) {
  const std::vector<DeliveryItem> items = FindDeliveryItems(input.paths, input.dimapDocuments);
  std::map<SceneStatus, size_t> counts;
  std::map<DimapKind, size_t> skipped;
  size_t scenes = 0;
  {
    ProgressBar progress(items.size());
    RunInOrder<Finding>(
        items.size(), input.jobs, [&](size_t i) { return Check(input.plugin, items[i]); },
        [&](size_t i, Finding& finding) {
          const DeliveryItem& item = items[i];
          ++counts[finding.status];
          if (finding.status == SceneStatus::kSkipped) {
            // An image of a skipped document counts apart from the documents themselves.
            ++skipped[item.path == item.document ? item.kind : DimapKind::kNone];
          } else {
            ++scenes;
          }
          const auto lock = LockOutput();
          if (Interrupted()) return;
          if (finding.status != SceneStatus::kValid || verbose) {
            if (finding.status == SceneStatus::kSkipped && !verbose) {
              progress.Show(i + 1, item.path.filename().string());
              return;
            }
            progress.Clear();
            std::printf("%-10s %s%s%s\n", SceneStatusName(finding.status), TerminalText(item.path.string()).c_str(),
                        finding.reason.empty() ? "" : ": ", TerminalText(finding.reason).c_str());
            std::fflush(stdout);
          }
          progress.Show(i + 1, item.path.filename().string());
        });
  }
  if (Interrupted()) return InterruptedExitStatus();
  const size_t valid = counts[SceneStatus::kValid];
  std::printf("%s: %zu valid, %zu invalid, %zu unreadable%s\n", Counted(scenes, "scene", "scenes").c_str(), valid,
              counts[SceneStatus::kInvalid], counts[SceneStatus::kUnreadable], SkippedText(skipped).c_str());
  return scenes > 0 && valid == scenes ? 0 : 1;
}
