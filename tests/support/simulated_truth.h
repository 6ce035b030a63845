// The truth pleiades-simulate writes beside a scene with --truth (NAME_TRUTH.csv): the exact
// ground point of a grid of pixels at a few heights, read back for tests and benchmarks.
#ifndef PLEIADES_TESTS_SUPPORT_SIMULATED_TRUTH_H
#define PLEIADES_TESTS_SUPPORT_SIMULATED_TRUTH_H

#include <filesystem>
#include <vector>

// Pixel in the document's ROW/COL numbering, height in metres above the WGS84 ellipsoid,
// geodetic lon/lat in degrees.
struct TruthRow {
  double row = 0, col = 0, height = 0, lon = 0, lat = 0;
};

// The rows of a truth file, header `row,col,height,lon,lat` checked. Throws std::runtime_error
// naming the file and line when it cannot be read or a line is not five numbers.
std::vector<TruthRow> ReadTruthCsv(const std::filesystem::path& path);

#endif  // PLEIADES_TESTS_SUPPORT_SIMULATED_TRUTH_H
