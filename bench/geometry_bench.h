// The sensor model of the record against GDAL's RPC transformer on the same scene, per point, and
// a grid of a million points in one batch call; printed as a section of its own.
#ifndef PLEIADES_BENCH_GEOMETRY_BENCH_H
#define PLEIADES_BENCH_GEOMETRY_BENCH_H

#include <ostream>

struct PluginExports;

// Measures on the PHR sample (its record through the plug-in's exports, its fitted RPC model) and
// writes the section to out; a line saying why when the scene cannot be measured.
void RunGeometryBench(std::ostream& out, const PluginExports& plugin);

#endif  // PLEIADES_BENCH_GEOMETRY_BENCH_H
