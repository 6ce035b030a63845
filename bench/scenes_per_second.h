// Scenes per second of pleiades-host info --json and check at 1, 2, 4, 8 jobs and one job per core,
// beside the program of the baseline commit when there is one.
#ifndef PLEIADES_BENCH_SCENES_PER_SECOND_H
#define PLEIADES_BENCH_SCENES_PER_SECOND_H

#include <ostream>
#include <string>

// baselineProgram: the pleiades-host of the baseline commit, or empty to run ours alone.
void RegisterScenesPerSecondBenchmarks(const std::string& baselineProgram);

// The table of the rates, with the targets marked; nothing when no configuration ran.
void PrintScenesPerSecond(std::ostream& out);

#endif  // PLEIADES_BENCH_SCENES_PER_SECOND_H
