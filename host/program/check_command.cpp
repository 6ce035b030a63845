// pleiades-host check: pleiadesIsFileValid over many files, with the reason for every file that is
// not valid and a closing count. Exit status 0 only when at least one file was tested and all were valid.
//
// invalid: the plug-in examined the file and said no (no support file beside it, or a support file
// that is not a Pleiades or Pleiades Neo document); unreadable: the file could not be examined (a
// path that does not exist, a folder or support file this user cannot read).
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "host/plugin_loader/plugin_results.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/check_selection.h"
#include "host/program/commands.h"
#include "host/program/interruption.h"
#include "host/program/progress_bar.h"
#include "host/program/scene_target.h"

namespace {

enum class Verdict { kValid, kInvalid, kUnreadable };

struct Finding {
  Verdict verdict;
  std::string reason;
};

// In: the plug-in, one image name to give it. Out: the verdict and, when not valid, why.
Finding TestImage(const PluginExports& plugin, const std::filesystem::path& image) {
  const SceneNames scene(image);
  if (CallIsFileValid(plugin, scene).Valid()) return {Verdict::kValid, ""};

  const SupportFilesAnswer supportFiles = CallIdentifySupportFiles(plugin, scene);
  if (supportFiles.SupportFile() == nullptr) return {Verdict::kInvalid, "no support file beside it"};
  const std::string supportFile = zktxt::ToUtf8(supportFiles.SupportFile());
  if (access(supportFile.c_str(), R_OK) != 0) return {Verdict::kUnreadable, "cannot read its support file"};
  return {Verdict::kInvalid, "its support file is not a Pleiades or Pleiades Neo DIMAP document"};
}

Finding Check(const PluginExports& plugin, const CheckItem& item, bool dimapDocuments) {
  if (!item.unreadable.empty()) return {Verdict::kUnreadable, item.unreadable};
  try {
    const SceneTarget target(item.path, dimapDocuments);
    Finding finding = TestImage(plugin, target.Image());
    if (dimapDocuments && finding.verdict == Verdict::kInvalid) {
      finding.reason = "not a Pleiades or Pleiades Neo DIMAP document";
    }
    return finding;
  } catch (const std::runtime_error& error) {
    return {Verdict::kUnreadable, error.what()};
  }
}

}  // namespace

int RunCheck(const CommandInput& input) {
  const std::vector<CheckItem> items = SelectCheckItems(input.paths, input.dimapDocuments);
  size_t counts[3] = {0, 0, 0};
  {
    ProgressBar progress(items.size());
    for (size_t i = 0; i < items.size() && !Interrupted(); ++i) {
      progress.Show(i, items[i].path.filename().string());
      const Finding finding = Check(input.plugin, items[i], input.dimapDocuments);
      ++counts[static_cast<int>(finding.verdict)];
      if (finding.verdict == Verdict::kValid) continue;
      progress.Clear();
      std::printf("%-10s %s: %s\n", finding.verdict == Verdict::kInvalid ? "invalid" : "unreadable",
                  items[i].path.string().c_str(), finding.reason.c_str());
      std::fflush(stdout);
    }
  }
  if (Interrupted()) return InterruptedExitStatus();
  const char* noun = input.dimapDocuments ? "documents" : "images";
  std::printf("%zu %s: %zu valid, %zu invalid, %zu unreadable\n", items.size(), noun, counts[0], counts[1], counts[2]);
  return !items.empty() && counts[0] == items.size() ? 0 : 1;
}
