// pleiades-host info: the whole road for each scene, shown as a summary or as JSON; a line for each
// skipped file and each path that could not be read.
//
// With --json every item gives exactly one line that stands alone: the path, the document, the
// status and, when not loaded, the error, beside valid, tree and genericParameters (null when the
// scene did not load).
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/generic_parameters_json.h"
#include "host/program/geometry_check.h"
#include "host/program/json_writer.h"
#include "host/program/scene_run.h"
#include "host/program/scene_summary.h"
#include "host/program/shown_names.h"
#include "host/program/tree_json.h"
#include "host/toolkit/host_extras.h"

using Json = nlohmann::ordered_json;

namespace {

// What one item came to, before it is written as a summary or as JSON.
struct InfoResult {
  SceneStatus status = SceneStatus::kLoaded;
  std::filesystem::path document;  // empty: none known
  std::string error;               // the host's words, then the report chain, one report a line
  std::vector<std::string> printed;
  SceneOutput output;
  std::optional<GeometryReport> geometry;  // with --geometry, of a loaded scene
};

// In: a report chain (null allowed), the scene's target. Out: the chain as the JSON's error member
// ends: "\nerror: Function (line N): message" then a "\ncaused by: ..." for each cause, with the
// user's names in place of the presented ones.
std::string ChainText(const ErrorReport* report, const SceneTarget& target) {
  std::string text;
  for (const ErrorReport* r = report; r != nullptr; r = zkerr_ReportPrevious(r)) {
    text += (r == report ? "\nerror: " : "\ncaused by: ") +
            target.ShownText(zktxt::ToUtf8(zkerr_ReportFunction(r)) + " (line " + std::to_string(zkerr_ReportLine(r)) +
                             "): " + zktxt::ToUtf8(zkerr_ReportMessage(r)));
  }
  return text;
}

Json LineJson(const DeliveryItem& item, const InfoResult& result, const SceneRoad* road, const InfoOptions& options) {
  Json line;
  // A name that is not UTF-8 is readable in path and document (each such byte a U+FFFD), and
  // lossless beside them, percent-encoded.
  line["path"] = item.path.string();
  if (!IsUtf8(item.path.native())) line["pathBytes"] = PercentEncoded(item.path.native());
  line["document"] = result.document.empty() ? Json(nullptr) : Json(result.document.string());
  if (!IsUtf8(result.document.native())) line["documentBytes"] = PercentEncoded(result.document.native());
  line["status"] = SceneStatusName(result.status);
  const DimapKind kind = item.role == DeliveryItem::Role::kScene ? DimapKind::kScene : item.kind;
  line["kind"] = kind == DimapKind::kNone ? Json(nullptr) : Json(DimapKindName(kind));
  if (item.role == DeliveryItem::Role::kSkipped) line["description"] = item.description;
  if (!result.error.empty()) line["error"] = result.error;
  if (!result.printed.empty()) line["messages"] = result.printed;
  line["valid"] = road != nullptr && road->validity.Valid();
  // The two big members hold their places here; JsonLine writes them straight from the records.
  line["tree"] = nullptr;
  line["genericParameters"] = nullptr;
  if (options.geometry) line["geometry"] = result.geometry ? GeometryJson(*result.geometry) : Json(nullptr);
  return line;
}

// The line of LineJson as text, newline ended: the tree and the generic parameters written straight
// from the records (without the reserved members unless asked), every other member as dumped.
std::string JsonLine(const DeliveryItem& item, const InfoResult& result, const SceneRoad* road,
                     const InfoOptions& options) {
  const Json line = LineJson(item, result, road, options);
  const DimData* tree = road != nullptr && road->MetaData() != nullptr ? road->MetaData()->dimData : nullptr;
  std::string text;
  JsonWriter writer(text);
  writer.BeginObject();
  for (auto member = line.begin(); member != line.end(); ++member) {
    writer.Key(member.key());
    if (member.key() == "tree") {
      WriteTreeJson(writer, tree, options.reserved);
    } else if (member.key() == "genericParameters") {
      WriteGenericParametersJson(writer, road != nullptr ? road->Parameters() : nullptr);
    } else {
      writer.Value(member.value());
    }
  }
  writer.EndObject();
  text += '\n';
  return text;
}

void RunScene(const CommandInput& input, const DeliveryItem& item, const InfoOptions& options, InfoResult& result) {
  std::optional<SceneTarget> target;
  try {
    target.emplace(item.path, item.DocumentToPresent());
  } catch (const std::runtime_error& error) {
    result.status = SceneStatus::kUnreadable;
    result.error = error.what();
    result.output.err = "pleiades-host: " + TerminalText(item.path.string()) + ": " + TerminalText(result.error) + "\n";
    if (options.json) result.output.out = JsonLine(item, result, nullptr, options);
    return;
  }
  const PrintedLines printed(&*target);
  // The host application asks the instance's name before each scene.
  const HostText instanceName = CallQueryDLLInstance(input.plugin);
  const SceneRoad road = RunSceneRoad(input.plugin, SceneNames(target->Image()), RoadEnd::kGenericParameters);
  const ZkChar* supportFile = road.supportFiles.SupportFile();
  // Of an image handed as it is, the document is the support file the plug-in found.
  if (item.byImage && supportFile != nullptr) result.document = target->ShownPath(PathOfHostText(supportFile));
  result.printed = printed.Lines();
  if (road.failed != RoadStep::kNone) {
    const bool refused = road.failed == RoadStep::kSupportFiles || !road.validity.Valid();
    result.status = refused ? SceneStatus::kInvalid : SceneStatus::kFailed;
    result.error = RoadFailureText(road.failed) + ChainText(road.FailureReport(), *target);
  } else if (options.geometry) {
    result.geometry = CheckSceneGeometry(road, result.document);
  }
  if (options.json) {
    result.output.out = JsonLine(item, result, &road, options);
  } else {
    std::ostringstream summary;
    WriteSceneSummary(summary, *target, zktxt::ToUtf8(instanceName.get()), road);
    result.output.out = summary.str();
    if (result.geometry) result.output.out += "  geometry\n" + GeometryText(*result.geometry) + "\n";
  }
  for (const std::string& line : result.printed) result.output.err += TerminalText(line) + "\n";
  if (road.failed != RoadStep::kNone) {
    result.output.err += "pleiades-host: " + TerminalText(item.path.string()) + ": " + RoadFailureText(road.failed) +
                         "\n" + PrintedChain(road.FailureReport(), *target);
  }
  if (result.geometry) {
    for (const std::string& failure : result.geometry->Failures()) {
      result.output.err += "pleiades-host: " + item.path.string() + ": geometry check failed: " + failure + "\n";
    }
  }
}

InfoResult Info(const CommandInput& input, const DeliveryItem& item, const InfoOptions& options) {
  InfoResult result;
  result.document = item.document;
  switch (item.role) {
    case DeliveryItem::Role::kScene:
      RunScene(input, item, options, result);
      break;
    case DeliveryItem::Role::kSkipped:
      result.status = SceneStatus::kSkipped;
      result.output.out = options.json ? JsonLine(item, result, nullptr, options)
                                       : TerminalText(item.path.string()) + "\n  skipped            " +
                                             TerminalText(item.description) + "\n";
      break;
    case DeliveryItem::Role::kUnreadable:
      result.status = SceneStatus::kUnreadable;
      result.error = item.description;
      result.output.err =
          "pleiades-host: " + TerminalText(item.path.string()) + ": " + TerminalText(item.description) + "\n";
      if (options.json) result.output.out = JsonLine(item, result, nullptr, options);
      break;
  }
  return result;
}

}  // namespace

int RunInfo(const CommandInput& input, const InfoOptions& options) {
  const std::vector<DeliveryItem> items = FindDeliveryItems(input.paths, input.dimapDocuments);
  size_t scenes = 0;
  size_t loaded = 0;
  bool anyOut = false;
  RunInOrder<InfoResult>(
      items.size(), input.jobs, [&](size_t i) { return Info(input, items[i], options); },
      [&](size_t, InfoResult& result) {
        if (result.status != SceneStatus::kSkipped) ++scenes;
        if (result.status == SceneStatus::kLoaded && !(result.geometry && !result.geometry->Failures().empty())) {
          ++loaded;
        }
        // A blank line between two summaries.
        if (!options.json && !result.output.out.empty()) {
          if (anyOut) result.output.out.insert(0, "\n");
          anyOut = true;
        }
        WriteSceneOutput(result.output);
      });
  if (Interrupted()) return InterruptedExitStatus();
  return scenes > 0 && loaded == scenes ? 0 : 1;
}
