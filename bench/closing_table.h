// The console output of pleiades-bench: Google Benchmark's own lines while it runs, then a closing
// table of every input's times, each of ours as a ratio to the bare parse of the same input, and where
// we stand against the targets.
#ifndef PLEIADES_BENCH_CLOSING_TABLE_H
#define PLEIADES_BENCH_CLOSING_TABLE_H

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class ClosingTableReporter : public benchmark::ConsoleReporter {
 public:
  // One finished run.
  struct Result {
    double microseconds = 0;  // wall-clock (or manual) time per iteration
    std::map<std::string, double> counters;
    std::string error;  // set when the run was skipped with an error
  };

  explicit ClosingTableReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

  // Keeps each finished run by kind and input (from its name BM_<Kind>/<input>; the median when the
  // benchmark is repeated), then prints it as the console reporter does.
  void ReportRuns(const std::vector<Run>& runs) override;

  // Writes the closing table and the target summary; notes are listed under it.
  void PrintClosingTable(std::ostream& out, const std::vector<std::string>& notes) const;

 private:
  const Result* Find(const std::string& kind, const std::string& input) const;
  // What kind's ratio target on input is measured against, in microseconds: the read of the file and
  // the bare parse for the validity test, the bare parse for the rest; nothing when not measured.
  std::optional<double> TargetBase(const std::string& kind, const std::string& input) const;
  void PrintTimes(std::ostream& out, const std::vector<std::string>& kinds) const;
  void PrintRatios(std::ostream& out, const std::vector<std::string>& kinds) const;
  void PrintTargets(std::ostream& out) const;
  void PrintRatioTarget(std::ostream& out, const std::string& kind, const char* label, const std::string& where,
                        double limit) const;
  void PrintRoadGrowth(std::ostream& out) const;
  void PrintGenericParamsGrowth(std::ostream& out) const;
  void PrintGenericParamsAgainstBaseline(std::ostream& out) const;
  void PrintTimeTarget(std::ostream& out, const std::string& kind, const std::string& command, const char* label,
                       const char* commandLine, double limit) const;
  // The document's size, from the bytes the bare parse went through per second.
  std::optional<double> KibOf(const std::string& input) const;
  void PrintProbes(std::ostream& out) const;

  std::vector<std::string> inputs_;                               // in the order they were first reported
  std::vector<std::string> kinds_;                                // likewise
  std::map<std::string, std::map<std::string, Result>> results_;  // kind -> input -> result
};

#endif  // PLEIADES_BENCH_CLOSING_TABLE_H
