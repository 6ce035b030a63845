// pleiades-host info: the whole road for each scene, shown as a summary or as JSON; a line for each
// skipped file and each path that could not be read.
//
// With --json every item gives exactly one line that stands alone: the path, the document, the
// status and, when not loaded, the error (of a failed scene ending with the cause the plug-in printed,
// which also stands alone as cause), beside valid, catalog (catalog_record.h), tree and
// genericParameters (the last two null when the scene did not load). The summary of a scene that failed after "valid
// yes" says so, with the cause.
//
// pleiades-host catalog is the same run with another writer: a record for each scene and unreadable
// path (none for a skipped file, nor for a duplicate, which standard error names), as GeoJSON
// features between the head and the end of one FeatureCollection, or as CSV lines below a header.
//
// When standard error is a terminal, a progress bar of the scenes stands there while they run and a
// closing line counts them (also elsewhere with --summary); standard output is the same either way.
#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/program/catalog_record.h"
#include "host/program/commands.h"
#include "host/program/delivery.h"
#include "host/program/delivery_tally.h"
#include "host/program/generic_parameters_json.h"
#include "host/program/geometry_check.h"
#include "host/program/json_values.h"
#include "host/program/json_writer.h"
#include "host/program/named_files.h"
#include "host/program/progress_bar.h"
#include "host/program/scene_document.h"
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
  std::string cause;               // failed: the cause the plug-in printed before its report; "" when none
  std::vector<std::string> printed;
  SceneOutput output;
  std::optional<GeometryReport> geometry;  // with --geometry, of a loaded scene
  NamedFiles files;                        // what the document of a valid scene names
  std::optional<DocumentFields> fields;    // what the scene's product document holds of the fields
  std::optional<CatalogRecord> record;     // of a scene or an unreadable path
  std::optional<SceneCoverage> coverage;   // what the lists of a scene whose tree loaded cover
};

std::string JsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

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

// The summary's lines of the files a document names: how many, how many present and their bytes,
// what is missing, then a line for each missing file.
std::string FilesText(const NamedFiles& named) {
  size_t present = 0;
  std::uintmax_t bytes = 0;
  for (const NamedFile& file : named.files) {
    if (!file.present) continue;
    ++present;
    bytes += file.bytes;
  }
  const std::string missing = MissingText(named);
  std::ostringstream text;
  text << "  " << std::left << std::setw(18) << "files" << ' ' << named.files.size() << " named, " << present
       << " present (" << bytes << " bytes)" << (missing.empty() ? "" : ", " + missing) << '\n';
  return text.str() + MissingLines(named, "    ");
}

// The member coverage: the scene's rows, those each list covers and those both cover, in the
// document's ROW numbering (the lists' from their first to their last time; both, with a sample
// step beyond each list's ends), and whether that covers the scene.
Json CoverageJson(const SceneCoverage& coverage) {
  const double origin = coverage.pixelOrigin;
  const auto rows = [origin](double first, double last) {
    return Json{{"first", NumberJson(first + origin)}, {"last", NumberJson(last + origin)}};
  };
  const auto list = [&rows](const ListRows& listed) {
    Json json{{"count", listed.count}};
    json.update(rows(listed.first, listed.last));
    json["step"] = NumberJson(listed.step);
    return json;
  };
  return Json{{"rows", rows(0.0, coverage.rows - 1.0)},
              {"ephemeris", list(coverage.ephemeris)},
              {"attitude", coverage.attitude ? list(*coverage.attitude) : Json(nullptr)},
              {"covered", rows(coverage.first, coverage.last)},
              {"covers", coverage.Covers()}};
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
  const char* kind = item.KindName();
  line["kind"] = kind == nullptr ? Json(nullptr) : Json(kind);
  if (item.role == DeliveryItem::Role::kSkipped || item.role == DeliveryItem::Role::kDuplicate) {
    line["description"] = item.description;
  }
  if (item.role == DeliveryItem::Role::kDuplicate) line["duplicateOf"] = item.duplicateOf.string();
  if (!result.error.empty()) line["error"] = result.error;
  if (!result.cause.empty()) line["cause"] = result.cause;
  if (!result.printed.empty()) line["messages"] = result.printed;
  line["valid"] = road != nullptr && road->validity.Valid();
  line["catalog"] = result.record ? CatalogFieldsJson(*result.record) : Json(nullptr);
  // The two big members hold their places here; JsonLine writes them straight from the records.
  line["tree"] = nullptr;
  line["genericParameters"] = nullptr;
  line["files"] = NamedFilesJson(result.files);
  line["coverage"] = result.coverage ? CoverageJson(*result.coverage) : Json(nullptr);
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

// In: an item, what it came to so far, the tree the plug-in loaded (null: none). Out: its record.
CatalogRecord RecordOf(const DeliveryItem& item, const InfoResult& result, const DimData* tree) {
  CatalogRecord record;
  record.path = item.path;
  record.document = result.document;
  record.status = result.status;
  record.error = result.error;
  record.fields = result.fields;
  TakeTreeFields(record, tree);
  return record;
}

// The catalog's form of a record: a GeoJSON feature on one line (RunInfo puts the commas between
// them) or a CSV line.
std::string CatalogText(const CatalogRecord& record, CatalogFormat format) {
  return format == CatalogFormat::kCsv ? CatalogCsvLine(record) : JsonText(CatalogFeature(record));
}

void RunScene(const CommandInput& input, const DeliveryItem& item, const InfoOptions& options, InfoResult& result) {
  std::optional<SceneTarget> target;
  try {
    target.emplace(item.path, item.DocumentToPresent(), item.ImageToHand());
  } catch (const std::runtime_error& error) {
    result.status = SceneStatus::kUnreadable;
    result.error = error.what();
    result.fields = ReadSceneDocument(item.fieldsFrom, {}).fields;
    result.record = RecordOf(item, result, nullptr);
    result.output.err = "pleiades-host: " + TerminalText(item.path.string()) + ": " + TerminalText(result.error) + "\n";
    if (options.catalog != CatalogFormat::kNone) {
      result.output.out = CatalogText(*result.record, options.catalog);
    } else if (options.json) {
      result.output.out = JsonLine(item, result, nullptr, options);
    }
    return;
  }
  const PrintedLines printed(&*target);
  // The host application asks the instance's name before each scene.
  const HostText instanceName = CallQueryDLLInstance(input.plugin);
  const SceneRoad road = RunSceneRoad(input.plugin, SceneNames(target->Image()), RoadEnd::kGenericParameters);
  const ZkChar* supportFile = road.supportFiles.SupportFile();
  // Of an image handed as it is, the document is the support file the plug-in found, on disk.
  DeliveryFile document = item.DocumentFile();
  if (item.byImage && supportFile != nullptr) {
    document = DeliveryFile::OnDisk(target->ShownPath(PathOfHostText(supportFile)));
    result.document = document.Shown();
  }
  result.printed = printed.Lines();
  result.coverage = CoverageOf(road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr);
  if (road.failed != RoadStep::kNone) {
    const bool refused = road.failed == RoadStep::kSupportFiles || !road.validity.Valid();
    result.status = refused ? SceneStatus::kInvalid : SceneStatus::kFailed;
    result.error = RoadFailureText(road.failed) + ChainText(road.FailureReport(), *target);
    // The loader printed the cause and handed back only "Cannot load metadata": the error ends
    // with the cause, as "Cannot load metadata: Look angle information not available!".
    if (!refused) result.cause = PrintedCause(result.printed);
    if (!result.cause.empty()) result.error += ": " + result.cause;
  } else if (options.geometry) {
    result.geometry = CheckSceneGeometry(road, document, input.refraction, options.refinement.get());
  }
  // The files a valid scene's document names, beside it, and the fields, from one reading of it.
  {
    SceneDocument read = ReadSceneDocument(item.fieldsFrom, road.validity.Valid() ? document : DeliveryFile());
    result.fields = std::move(read.fields);
    result.files = std::move(read.files);
  }
  if (options.incomplete && result.status == SceneStatus::kLoaded && result.files.MissingTiles() > 0) {
    result.status = SceneStatus::kIncomplete;
  }
  result.record = RecordOf(item, result, road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr);
  if (options.catalog != CatalogFormat::kNone) {
    result.output.out = CatalogText(*result.record, options.catalog);
  } else if (options.json) {
    result.output.out = JsonLine(item, result, &road, options);
  } else {
    std::ostringstream summary;
    WriteSceneSummary(summary, *target, zktxt::ToUtf8(instanceName.get()), road, CatalogSummaryLines(*result.record));
    // After the samples, whether the lists they come from cover the scene's lines.
    if (result.coverage) {
      summary << "  " << std::left << std::setw(18) << "coverage" << ' '
              << (result.coverage->Covers() ? "covered: " : "not covered: ") << result.coverage->Text() << '\n';
    }
    // After "valid yes", a scene that did not load says so, with the cause the plug-in printed.
    if (result.status == SceneStatus::kFailed) {
      summary << "  " << std::left << std::setw(18) << "status"
              << " failed: " << RoadFailureText(road.failed) << '\n';
      if (!result.cause.empty())
        summary << "  " << std::setw(18) << "cause" << ' ' << TerminalText(result.cause) << '\n';
    }
    if (result.files.read) summary << FilesText(result.files);
    result.output.out = summary.str();
    if (result.geometry) result.output.out += "  geometry\n" + GeometryText(*result.geometry) + "\n";
  }
  for (const std::string& line : result.printed) result.output.err += TerminalText(line) + "\n";
  if (road.failed != RoadStep::kNone) {
    result.output.err += "pleiades-host: " + TerminalText(item.path.string()) + ": " + RoadFailureText(road.failed) +
                         (result.cause.empty() ? "" : ": " + TerminalText(result.cause)) + "\n" +
                         PrintedChain(road.FailureReport(), *target);
  }
  if (result.geometry) {
    for (const std::string& failure : result.geometry->Failures()) {
      result.output.err += "pleiades-host: " + TerminalText(item.path.string()) +
                           ": geometry check failed: " + TerminalText(failure) + "\n";
    }
  }
  if (options.catalog != CatalogFormat::kNone) {
    if (const char* refusal = FootprintShapeOf(result.record->footprint).refusal) {
      result.output.err +=
          "pleiades-host: " + TerminalText(item.path.string()) + ": footprint not written: " + refusal + "\n";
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
      if (options.catalog != CatalogFormat::kNone) break;  // a catalog lists scenes only
      result.output.out = options.json ? JsonLine(item, result, nullptr, options)
                                       : TerminalText(item.path.string()) + "\n  skipped            " +
                                             TerminalText(item.description) + "\n";
      break;
    case DeliveryItem::Role::kDuplicate:
      result.status = SceneStatus::kDuplicate;
      result.output.err = "pleiades-host: " + TerminalText(item.path.string()) + ": a duplicate: it " +
                          TerminalText(item.description) + "\n";
      // A duplicate is not run: a catalog has no record of it, standard error names it.
      if (options.catalog != CatalogFormat::kNone) break;
      result.output.out = options.json ? JsonLine(item, result, nullptr, options)
                                       : TerminalText(item.path.string()) + "\n  duplicate          " +
                                             TerminalText(item.description) + "\n";
      break;
    case DeliveryItem::Role::kUnreadable:
      result.status = SceneStatus::kUnreadable;
      result.error = item.description;
      result.record = RecordOf(item, result, nullptr);
      result.output.err =
          "pleiades-host: " + TerminalText(item.path.string()) + ": " + TerminalText(item.description) + "\n";
      if (options.catalog != CatalogFormat::kNone) {
        result.output.out = CatalogText(*result.record, options.catalog);
      } else if (options.json) {
        result.output.out = JsonLine(item, result, nullptr, options);
      }
      break;
  }
  return result;
}

}  // namespace

int RunInfo(const CommandInput& input, const InfoOptions& options) {
  // The summary, the JSON and the catalog all show the fields the host reads of the documents.
  const std::vector<DeliveryItem> items =
      FindDeliveryItems(input.paths, {input.dimapDocuments, input.followLinks, /*withFields=*/true, input.jobs});
  const bool geoJson = options.catalog == CatalogFormat::kGeoJson;
  if (geoJson) WriteSceneOutput({"{\"type\":\"FeatureCollection\",\"features\":[\n", ""});
  if (options.catalog == CatalogFormat::kCsv) WriteSceneOutput({CatalogCsvHeader(), ""});
  DeliveryTally tally;
  size_t loaded = 0;  // and their geometry held, with --geometry
  size_t scenesDone = 0;
  bool anyOut = false;
  {
    ProgressBar progress(CountScenes(items));
    RunInOrder<InfoResult>(
        items.size(), input.jobs, [&](size_t i) { return Info(input, items[i], options); },
        [&](size_t i, InfoResult& result) {
          const DeliveryItem& item = items[i];
          tally.Count(item, result.status);
          if (item.role == DeliveryItem::Role::kScene) ++scenesDone;
          if (result.status == SceneStatus::kLoaded && !(result.geometry && !result.geometry->Failures().empty())) {
            ++loaded;
          }
          // A blank line between two summaries, a comma between two features.
          const bool separated = geoJson || (!options.json && options.catalog == CatalogFormat::kNone);
          if (separated && !result.output.out.empty()) {
            if (anyOut) result.output.out.insert(0, geoJson ? ",\n" : "\n");
            anyOut = true;
          }
          {
            const auto lock = LockOutput();
            progress.Clear();
          }
          WriteSceneOutput(result.output);
          const auto lock = LockOutput();
          if (!Interrupted()) progress.Show(scenesDone, item.path.filename().string());
        });
  }
  if (Interrupted()) return InterruptedExitStatus();
  if (geoJson) WriteSceneOutput({anyOut ? "\n]}\n" : "]}\n", ""});
  const size_t scenes = tally.Scenes();
  if (options.summary || isatty(STDERR_FILENO) == 1) {
    const size_t incomplete = tally.Of(SceneStatus::kIncomplete);
    const std::string incompleteText =
        incomplete == 0 ? std::string() : ", " + std::to_string(incomplete) + " incomplete";
    std::fprintf(stderr, "%s: %zu loaded, %zu failed%s, %zu invalid, %zu unreadable%s%s\n", tally.ScenesText().c_str(),
                 tally.Of(SceneStatus::kLoaded), tally.Of(SceneStatus::kFailed), incompleteText.c_str(),
                 tally.Of(SceneStatus::kInvalid), tally.Of(SceneStatus::kUnreadable), tally.DuplicatesText().c_str(),
                 tally.SkippedText().c_str());
  }
  return scenes > 0 && loaded == scenes && tally.Of(SceneStatus::kDuplicate) == 0 ? 0 : 1;
}

int RunCatalog(const CommandInput& input, CatalogFormat format) {
  InfoOptions options;
  options.catalog = format;
  return RunInfo(input, options);
}
