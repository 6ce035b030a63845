// Collecting the runs and printing the closing table.
#include "bench/closing_table.h"

#include "bench/registration.h"
#include "bench/scenes_per_second.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// A column of the tables: the time of one benchmark kind, or one of its counters.
struct Column {
  std::string kind;
  std::string header;
  std::string counter;  // empty: the time per iteration
};

// Known kinds in road order; any other kind that reports is appended after them.
const std::vector<Column> kKnownColumns = {
    {"BM_ReadFile", "read", ""},
    {"BM_BareParse", "parse", ""},
    {"BM_RootNode", "root", ""},
    {"BM_DocumentOpen", "open", ""},
    {"BM_GdalParse", "gdal", ""},
    {"BM_PythonElementTree", "python", ""},
    {"BM_PythonElementTree", "py-work", "in_script_us"},
    {"BM_IsFileValid", "valid", ""},
    {"BM_IsFileValidAgain", "valid-rep", ""},
    {"BM_IdentifySupportFiles", "identify", ""},
    {"BM_ExtractSensorMetaData", "extract", ""},
    {"BM_ExtractAfterValid", "extr-road", ""},
    {"BM_ExtractGenericParams", "genparams", ""},
    {"BM_GenParamsOwn", "gp-own", ""},
    {"BM_GenParamsBaseline", "gp-base", ""},
    {"BM_GenParamsFloorAngles", "gp-atan2", ""},
    {"BM_GenParamsFloorLagrange", "gp-lagr", ""},
    {"BM_FreeSensorMetaData", "free", ""},
    {"BM_Road", "road", ""},
    {"BM_RpcFit", "rpc-fit", ""},
    {"BM_RpcCommand", "rpc-cmd", ""},
    {"BM_Refine200", "refine", ""},
    {"BM_RefineCommand", "ref-cmd", ""},
};
// Its work is done by the interpreter it starts.
const std::string kOtherProcessKind = "BM_PythonElementTree";
// The geometry commands' work on a scene, and the commands as processes: no ratio to the parse of
// the document means anything for them.
const std::vector<std::string> kGeometryCommandKinds = {"BM_RpcFit", "BM_RpcCommand", "BM_Refine200",
                                                        "BM_RefineCommand"};
// Measured once in processes of their own; shown in sections of their own.
const std::vector<std::string> kProbeKinds = {"BM_FirstProjLookup", "BM_RoadPeakMemory"};

constexpr int kInputWidth = 18;
constexpr int kCellWidth = 10;

std::string Cell(double value, int decimalsBelowTen) {
  char text[32];
  const int decimals = value < 10 ? decimalsBelowTen : value < 1000 ? 1 : 0;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void PrintRow(std::ostream& out, const std::string& first, const std::vector<std::string>& cells) {
  char text[64];
  std::snprintf(text, sizeof text, "%-*s", kInputWidth, first.c_str());
  out << text;
  for (const std::string& cell : cells) {
    std::snprintf(text, sizeof text, "%*s", kCellWidth, cell.c_str());
    out << text;
  }
  out << '\n';
}

// The targets of the ratios: the validity test (its first call on a scene) on every input, to the read
// of the file and one bare parse, which it cannot do without; the whole road, to the bare parse, on the real documents
// and the simulated scenes of 1000 quaternions or more, and more loosely on the small samples, whose bare parse is
// short beside the fixed cost of a road (201 interpolated samples). Nothing for other inputs.
constexpr double kValidTarget = 1.15;
constexpr double kRoadTarget = 3.0;
constexpr double kSampleRoadTarget = 6.0;
// The generic parameters against those of the baseline commit, the same scene in the same run.
constexpr double kBaselineGenericParamsTarget = 0.5;
// The road's time may grow a quarter faster than the document before it counts as missed: the rest is
// the noise of a shared machine.
constexpr double kRoadGrowthSlack = 1.25;
// The generic parameters on a list of kGenericParamsListSize quaternions take less than
// kGenericParamsMicroseconds, and grow no more than half again faster than the list.
constexpr long kGenericParamsListSize = 1000;
constexpr double kGenericParamsMicroseconds = 100.0;
constexpr double kGenericParamsGrowthSlack = 1.5;
// The geometry commands' work on one core: an RPC fitted to a scene's model, and refine on 200
// control points, in milliseconds.
constexpr double kRpcFitMilliseconds = 50.0;
constexpr double kRefineMilliseconds = 10.0;

std::optional<long> TrailingCount(const std::string& input);

std::optional<double> RatioTarget(const std::string& kind, const std::string& input) {
  if (kind == "BM_IsFileValid") return kValidTarget;
  if (kind != "BM_Road") return std::nullopt;
  if (input.rfind("sample_", 0) == 0) return kSampleRoadTarget;
  if (input.rfind("sim_q", 0) == 0) {
    const std::optional<long> count = TrailingCount(input);
    if (!count || *count < 1000) return std::nullopt;
  }
  return kRoadTarget;
}

// The number at the end of an input name such as sim_q1000 or list_1000, if any.
std::optional<long> TrailingCount(const std::string& input) {
  const std::size_t start = input.find_last_not_of("0123456789") + 1;
  if (start >= input.size()) return std::nullopt;
  return std::stol(input.substr(start));
}

}  // namespace

void ClosingTableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // With repetitions, the median of them stands for the benchmark; it is reported after them.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    const std::string& name = run.run_name.function_name;
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string kind = name.substr(0, slash);
    const std::string input = name.substr(slash + 1);
    if (std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end()) inputs_.push_back(input);
    if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end()) kinds_.push_back(kind);
    Result& result = results_[kind][input];
    if (run.error_occurred) {
      result.error = run.error_message;
      continue;
    }
    // The CPU time of the calling thread, which other work on the machine does not stretch; the
    // benchmark's own clock when it times a part of each iteration; the wall clock only for work
    // that another process does.
    const bool ownClock = run.run_name.time_type == "manual_time";
    const bool otherProcess = kind == kOtherProcessKind;
    const double perIteration = ownClock || otherProcess ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    result.microseconds = perIteration / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
    for (const auto& [key, counter] : run.counters) result.counters[key] = counter.value;
  }
  ConsoleReporter::ReportRuns(runs);
}

const ClosingTableReporter::Result* ClosingTableReporter::Find(const std::string& kind,
                                                               const std::string& input) const {
  const auto byKind = results_.find(kind);
  if (byKind == results_.end()) return nullptr;
  const auto byInput = byKind->second.find(input);
  return byInput == byKind->second.end() ? nullptr : &byInput->second;
}

std::optional<double> ClosingTableReporter::TargetBase(const std::string& kind, const std::string& input) const {
  const Result* parse = Find("BM_BareParse", input);
  if (parse == nullptr || !parse->error.empty()) return std::nullopt;
  if (kind != "BM_IsFileValid") return parse->microseconds;
  const Result* read = Find("BM_ReadFile", input);
  if (read == nullptr || !read->error.empty()) return std::nullopt;
  return read->microseconds + parse->microseconds;
}

namespace {

// The columns present in this run, known ones first.
std::vector<Column> PresentColumns(const std::vector<std::string>& kinds) {
  std::vector<Column> columns;
  for (const Column& column : kKnownColumns) {
    if (std::find(kinds.begin(), kinds.end(), column.kind) != kinds.end()) columns.push_back(column);
  }
  for (const std::string& kind : kinds) {
    const bool known = std::any_of(kKnownColumns.begin(), kKnownColumns.end(),
                                   [&kind](const Column& column) { return column.kind == kind; });
    const bool probe = std::find(kProbeKinds.begin(), kProbeKinds.end(), kind) != kProbeKinds.end();
    if (!known && !probe) columns.push_back({kind, kind.substr(3), ""});
  }
  return columns;
}

// What a cell of column shows for result: its time per iteration or its counter; none when the run is
// missing, failed or has no such counter.
std::optional<double> ValueOf(const ClosingTableReporter::Result* result, const Column& column) {
  if (result == nullptr || !result->error.empty()) return std::nullopt;
  if (column.counter.empty()) return result->microseconds;
  const auto counter = result->counters.find(column.counter);
  if (counter == result->counters.end()) return std::nullopt;
  return counter->second;
}

// The cell of a value ValueOf has not: "error" for a failed run, "-" otherwise.
std::string MissingCell(const ClosingTableReporter::Result* result) {
  return result != nullptr && !result->error.empty() ? "error" : "-";
}

}  // namespace

void ClosingTableReporter::PrintClosingTable(std::ostream& out, const std::vector<std::string>& notes) const {
  out << "\n==== Closing table ====\n";
  PrintTimes(out, kinds_);
  PrintRatios(out, kinds_);
  PrintTargets(out);
  PrintProbes(out);
  PrintHeapPairs(out);
  PrintScenesPerSecond(out);
  if (!notes.empty()) {
    out << "\nNotes\n";
    for (const std::string& note : notes) out << "  " << note << '\n';
  }
  out.flush();
}

void ClosingTableReporter::PrintTimes(std::ostream& out, const std::vector<std::string>& kinds) const {
  const std::vector<Column> columns = PresentColumns(kinds);
  out << "\nTime per call, microseconds: CPU time of the calling thread; python, rpc-cmd, ref-cmd: wall clock of\n"
      << "the whole process; py-work: the script's own time without the interpreter's start\n";
  std::vector<std::string> headers{"KiB"};
  for (const Column& column : columns) headers.push_back(column.header);
  PrintRow(out, "input", headers);
  for (const std::string& input : inputs_) {
    const std::optional<double> size = KibOf(input);
    std::vector<std::string> cells{size ? Cell(*size, 1) : "-"};
    bool any = false;
    for (const Column& column : columns) {
      const Result* result = Find(column.kind, input);
      const std::optional<double> value = ValueOf(result, column);
      cells.push_back(value ? Cell(*value, 2) : MissingCell(result));
      any = any || (value && column.counter.empty());
    }
    if (any) PrintRow(out, input, cells);
  }
}

void ClosingTableReporter::PrintRatios(std::ostream& out, const std::vector<std::string>& kinds) const {
  std::vector<Column> columns;
  for (const Column& column : PresentColumns(kinds)) {
    const bool geometry = std::find(kGeometryCommandKinds.begin(), kGeometryCommandKinds.end(), column.kind) !=
                          kGeometryCommandKinds.end();
    if (column.kind != "BM_BareParse" && !geometry) columns.push_back(column);
  }
  out << "\nRatio to BM_BareParse of the same input, same run (targets: valid <= " << Cell(kValidTarget, 2)
      << " x (read + parse)"
      << "; road <= " << Cell(kRoadTarget, 1)
      << " on the real documents and sim_q1000 and more, <= " << Cell(kSampleRoadTarget, 1)
      << " on the samples; * = missed)\n";
  std::vector<std::string> headers;
  headers.reserve(columns.size());
  for (const Column& column : columns) headers.push_back(column.header);
  PrintRow(out, "input", headers);
  for (const std::string& input : inputs_) {
    const Result* parse = Find("BM_BareParse", input);
    if (parse == nullptr || !parse->error.empty() || parse->microseconds <= 0) continue;
    std::vector<std::string> cells;
    for (const Column& column : columns) {
      const Result* result = Find(column.kind, input);
      const std::optional<double> value = ValueOf(result, column);
      if (!value) {
        cells.push_back(MissingCell(result));
        continue;
      }
      const double ratio = *value / parse->microseconds;
      const std::optional<double> target = RatioTarget(column.kind, input);
      const std::optional<double> base = TargetBase(column.kind, input);
      const bool missed = target && base && *value / *base > *target;
      cells.push_back(Cell(ratio, 2) + (missed ? "*" : ""));
    }
    PrintRow(out, input, cells);
  }
}

void ClosingTableReporter::PrintTargets(std::ostream& out) const {
  out << "\nTargets\n";
  PrintRatioTarget(out, "BM_IsFileValid", "pleiadesIsFileValid (first call on a scene)", "", kValidTarget);
  PrintRatioTarget(out, "BM_Road", "whole road", " (real documents, sim_q1000 and more)", kRoadTarget);
  PrintRatioTarget(out, "BM_Road", "whole road", " (samples)", kSampleRoadTarget);
  PrintRoadGrowth(out);
  PrintGenericParamsGrowth(out);
  PrintGenericParamsAgainstBaseline(out);
  PrintTimeTarget(out, "BM_RpcFit", "BM_RpcCommand", "an RPC fitted to a scene's model (rpc-fit)",
                  "pleiades-host rpc SCENE --format json", kRpcFitMilliseconds);
  PrintTimeTarget(out, "BM_Refine200", "BM_RefineCommand", "refine on 200 control points (refine)",
                  "pleiades-host refine SCENE --gcps FILE", kRefineMilliseconds);
}

// The inputs of kind: how many take less than limit milliseconds, each one's time; then the same
// scenes through command, the program as a user runs it, for what the whole of it takes.
void ClosingTableReporter::PrintTimeTarget(std::ostream& out, const std::string& kind, const std::string& command,
                                           const char* label, const char* commandLine, double limit) const {
  int met = 0;
  int measured = 0;
  std::string times;
  std::string commands;
  for (const std::string& input : inputs_) {
    const Result* ours = Find(kind, input);
    if (ours == nullptr) continue;
    ++measured;
    if (!ours->error.empty()) {
      times += " " + input + " failed (" + ours->error + ");";
      continue;
    }
    const double milliseconds = ours->microseconds / 1000.0;
    met += milliseconds < limit ? 1 : 0;
    times += " " + input + " " + Cell(milliseconds, 2) + (milliseconds < limit ? "" : "*") + ";";
    const Result* whole = Find(command, input);
    if (whole != nullptr) {
      commands += " " + input + " " + (whole->error.empty() ? Cell(whole->microseconds / 1000.0, 1) : "failed") + ";";
    }
  }
  out << "  " << label << " < " << static_cast<int>(limit) << " ms, one core: ";
  if (measured == 0) {
    out << "not measured\n";
    return;
  }
  out << "met on " << met << " of " << measured << " inputs, in ms:" << times << '\n';
  if (!commands.empty())
    out << "    the whole `" << commandLine << "`, a process, wall clock, in ms:" << commands << '\n';
}

// The inputs whose ratio target for kind is limit: how many meet it, and by how much the others miss.
void ClosingTableReporter::PrintRatioTarget(std::ostream& out, const std::string& kind, const char* label,
                                            const std::string& where, double limit) const {
  int met = 0;
  int measured = 0;
  std::string misses;
  for (const std::string& input : inputs_) {
    const Result* ours = Find(kind, input);
    const Result* parse = Find("BM_BareParse", input);
    if (ours == nullptr || parse == nullptr || !ours->error.empty() || !parse->error.empty()) continue;
    const std::optional<double> target = RatioTarget(kind, input);
    const std::optional<double> base = TargetBase(kind, input);
    if (!target || *target != limit || !base) continue;
    const double ratio = ours->microseconds / parse->microseconds;
    ++measured;
    if (ours->microseconds / *base <= limit) {
      ++met;
      continue;
    }
    // Any reader of the file pays its reading as well: the ratio to read + parse says how much of the
    // excess that explains.
    misses += " " + input + " " + Cell(ratio, 2) + "x";
    const Result* read = Find("BM_ReadFile", input);
    if (read != nullptr && read->error.empty()) {
      misses += " (" + Cell(ours->microseconds / (read->microseconds + parse->microseconds), 2) + "x read+parse)";
    }
    misses += ";";
  }
  const bool againstRead = kind == "BM_IsFileValid";
  out << "  " << label << " <= " << Cell(limit, againstRead ? 2 : 1)
      << (againstRead ? " x (read + bare parse)" : " x bare parse") << where << ": ";
  if (measured == 0) {
    out << "not measured\n";
    return;
  }
  out << "met on " << met << " of " << measured << " inputs" << (misses.empty() ? "" : "; missed on:" + misses) << '\n';
}

std::optional<double> ClosingTableReporter::KibOf(const std::string& input) const {
  const Result* parse = Find("BM_BareParse", input);
  if (parse == nullptr) return std::nullopt;
  const auto rate = parse->counters.find("bytes_per_second");
  if (rate == parse->counters.end()) return std::nullopt;
  return rate->second * parse->microseconds * 1e-6 / 1024.0;
}

// The whole road along the simulated scenes: its cost should grow as the document does.
void ClosingTableReporter::PrintRoadGrowth(std::ostream& out) const {
  const auto roads = results_.find("BM_Road");
  if (roads == results_.end()) return;
  std::vector<std::pair<long, std::string>> scenes;
  for (const auto& [input, result] : roads->second) {
    const std::optional<long> count = TrailingCount(input);
    if (count && input.rfind("sim_q", 0) == 0 && result.error.empty()) scenes.emplace_back(*count, input);
  }
  std::sort(scenes.begin(), scenes.end());
  if (!scenes.empty()) out << "  whole road linear in the document, sim_qN (target: time grows no faster than size):\n";
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const Result& road = roads->second.at(scenes[i].second);
    out << "    N = " << scenes[i].first << ": " << Cell(road.microseconds, 2) << " us";
    const std::optional<double> size = KibOf(scenes[i].second);
    if (size) out << ", " << Cell(road.microseconds / *size, 2) << " us per KiB";
    if (i > 0) {
      const Result& before = roads->second.at(scenes[i - 1].second);
      const std::optional<double> sizeBefore = KibOf(scenes[i - 1].second);
      const double timeGrowth = road.microseconds / before.microseconds;
      out << "  x" << Cell(timeGrowth, 2) << " time";
      if (size && sizeBefore) {
        const double sizeGrowth = *size / *sizeBefore;
        out << " for x" << Cell(sizeGrowth, 2) << " size"
            << (timeGrowth <= kRoadGrowthSlack * sizeGrowth ? "  (met)" : "  (missed)");
      }
    }
    out << '\n';
  }
}

// pleiadesExtractGenericParams along the quaternion lists (our simulated scenes, and any list_N).
void ClosingTableReporter::PrintGenericParamsGrowth(std::ostream& out) const {
  const auto byKind = results_.find("BM_ExtractGenericParams");
  if (byKind == results_.end()) {
    out << "  pleiadesExtractGenericParams: not measured\n";
    return;
  }
  std::map<std::string, std::vector<std::pair<long, double>>> series;  // name prefix -> (count, us)
  for (const auto& [input, result] : byKind->second) {
    const std::optional<long> count = TrailingCount(input);
    if (!count || !result.error.empty() || (input.rfind("sim_q", 0) != 0 && input.rfind("list_", 0) != 0)) continue;
    series[input.substr(0, input.size() - std::to_string(*count).size())].emplace_back(*count, result.microseconds);
  }
  for (auto& [prefix, points] : series) {
    std::sort(points.begin(), points.end());
    out << "  pleiadesExtractGenericParams on " << prefix << "N (target < " << kGenericParamsMicroseconds
        << " us at N = " << kGenericParamsListSize << ", linear in N):\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto [count, microseconds] = points[i];
      out << "    N = " << count << ": " << Cell(microseconds, 2) << " us";
      if (count == kGenericParamsListSize)
        out << (microseconds < kGenericParamsMicroseconds ? "  (met)" : "  (missed)");
      if (i > 0) {
        const double timeGrowth = microseconds / points[i - 1].second;
        const double listGrowth = static_cast<double>(count) / static_cast<double>(points[i - 1].first);
        out << "  x" << Cell(timeGrowth, 2) << " for x" << Cell(listGrowth, 0) << " entries"
            << (timeGrowth <= kGenericParamsGrowthSlack * listGrowth ? "" : "  (faster than linear)");
      }
      out << '\n';
    }
  }
}

// The generic parameters of this build against those of the baseline commit, each measured in a
// process of its own (gp-own, gp-base), on every input both measured; beside them their floor, the
// two parts whose every operation must stay, each measured alone in this process: the 603 calls of
// atan2 and asin (gp-atan2) and the arithmetic of the Lagrange interpolations (gp-lagr), each also
// as a share of gp-base. With their sum above half of gp-base the target cannot be met.
void ClosingTableReporter::PrintGenericParamsAgainstBaseline(std::ostream& out) const {
  out << "  pleiadesExtractGenericParams <= " << Cell(kBaselineGenericParamsTarget, 1)
      << " x the time of commit " PLEIADES_BASELINE_COMMIT "'s (gp-own / gp-base, side by side): ";
  int met = 0;
  int measured = 0;
  std::string ratios;
  std::vector<std::vector<std::string>> rows;
  const auto time = [this](const char* kind, const std::string& input) -> const Result* {
    const Result* result = Find(kind, input);
    return result != nullptr && result->error.empty() ? result : nullptr;
  };
  for (const std::string& input : inputs_) {
    const Result* own = time("BM_GenParamsOwn", input);
    const Result* base = time("BM_GenParamsBaseline", input);
    if (own == nullptr || base == nullptr || base->microseconds <= 0) continue;
    const double ratio = own->microseconds / base->microseconds;
    ++measured;
    met += ratio <= kBaselineGenericParamsTarget ? 1 : 0;
    ratios += " " + input + " " + Cell(ratio, 2) + (ratio <= kBaselineGenericParamsTarget ? "" : "*") + ";";
    std::vector<std::string> row = {Cell(own->microseconds, 2), Cell(base->microseconds, 2), Cell(ratio, 2)};
    const Result* angles = time("BM_GenParamsFloorAngles", input);
    const Result* lagrange = time("BM_GenParamsFloorLagrange", input);
    for (const Result* part : {angles, lagrange}) {
      row.push_back(part != nullptr ? Cell(part->microseconds, 2) : "-");
      row.push_back(part != nullptr ? Cell(part->microseconds / base->microseconds, 2) : "-");
    }
    if (angles != nullptr && lagrange != nullptr) {
      const double floor = angles->microseconds + lagrange->microseconds;
      row.push_back(Cell(floor / base->microseconds, 2));
      row.push_back(Cell(own->microseconds / floor, 2));
    } else {
      row.insert(row.end(), {"-", "-"});
    }
    rows.push_back(std::move(row));
    rows.back().insert(rows.back().begin(), input);
  }
  if (measured == 0) {
    out << "not measured\n";
    return;
  }
  out << "met on " << met << " of " << measured << " inputs;" << ratios << '\n';
  out << "    its floor, in us and / gp-base: angles = the 603 atan2/asin calls alone (gp-atan2), lagrange = the "
         "interpolations' arithmetic alone (gp-lagr); floor = their sum / gp-base; own/floor = gp-own / their sum\n";
  PrintRow(out, "    input",
           {"gp-own", "gp-base", "own/base", "angles", "/base", "lagrange", "/base", "floor", "own/floor"});
  for (const std::vector<std::string>& row : rows) {
    PrintRow(out, "    " + row.front(), std::vector<std::string>(row.begin() + 1, row.end()));
  }
}

namespace {

// A counter of a probe's result, "?" when it did not report it.
std::string ProbeCounter(const ClosingTableReporter::Result& result, const char* key) {
  const auto found = result.counters.find(key);
  return found == result.counters.end() ? std::string("?") : Cell(found->second, 1);
}

void PrintFirstLookupProbe(std::ostream& out, const std::string& name, const ClosingTableReporter::Result& result) {
  out << "\nFirst coordinate-system lookup of a process (" << name << ", a fresh process)\n"
      << "  pleiadesExtractSensorMetaData: first " << ProbeCounter(result, "first_extract_us")
      << " us, same scene again " << ProbeCounter(result, "same_scene_again_us") << " us, another scene "
      << ProbeCounter(result, "other_scene_us") << " us\n"
      << "  the toolkit's lookup alone (another fresh process): database open + first lookup "
      << ProbeCounter(result, "db_open_and_lookup_us") << " us, the same code again "
      << ProbeCounter(result, "cached_lookup_us") << " us, another code " << ProbeCounter(result, "other_code_us")
      << " us\n";
}

void PrintPeakMemoryProbe(std::ostream& out, const std::string& name, const ClosingTableReporter::Result& result) {
  out << "\nPeak memory of the whole road (" << name << ", a fresh process, after one road on "
      << "the smallest input)\n"
      << "  document " << ProbeCounter(result, "document_kib") << " KiB; resident set peak grew by "
      << ProbeCounter(result, "peak_rss_growth_kib") << " KiB; host heap peak "
      << ProbeCounter(result, "host_heap_peak_kib") << " KiB; pugixml allocated (the DIMAP library's parses) "
      << ProbeCounter(result, "pugixml_allocated_kib") << " KiB; host heap blocks left after the road "
      << ProbeCounter(result, "host_heap_left_blocks") << "; road " << Cell(result.microseconds, 1) << " us\n";
}

}  // namespace

void ClosingTableReporter::PrintProbes(std::ostream& out) const {
  for (const std::string& kind : kProbeKinds) {
    const auto byKind = results_.find(kind);
    if (byKind == results_.end()) continue;
    for (const auto& [input, result] : byKind->second) {
      std::string name = kind;
      name.append("/").append(input);
      if (!result.error.empty()) {
        out << '\n' << name << ": " << result.error << '\n';
      } else if (kind == "BM_FirstProjLookup") {
        PrintFirstLookupProbe(out, name, result);
      } else {
        PrintPeakMemoryProbe(out, name, result);
      }
    }
  }
}
