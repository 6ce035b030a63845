// Scenes per second of the host program on a folder of many copies of the real documents, at one
// job and at one job per core (BM_ScenesPerSecond_jobs_<n>), and its section of the closing table.
#ifndef PLEIADES_BENCH_SCENES_PER_SECOND_H
#define PLEIADES_BENCH_SCENES_PER_SECOND_H

#include <ostream>

// Writes the rates measured in this run, if any, as a section of the closing table.
void PrintScenesPerSecond(std::ostream& out);

#endif  // PLEIADES_BENCH_SCENES_PER_SECOND_H
