// The truth pleiades-simulate writes beside a scene with --truth (NAME_TRUTH.csv): the exact
// ground point of a grid of pixels at a few heights; and the marks of a simulated delivery
// (--tiles: NAME_MARKS.csv), read back for tests and benchmarks.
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

// A mark: its centre pixel in the document's ROW/COL numbering, the ground point it shows (height
// in metres above the WGS84 ellipsoid, geodetic lon/lat in degrees), the tile that holds it and
// the value of its pixels.
struct MarkRow {
  int id = 0;
  double row = 0, col = 0, height = 0, lon = 0, lat = 0;
  int tileRow = 0, tileColumn = 0, value = 0;
};

// The rows of a marks file, header `id,row,col,height,lon,lat,tile_r,tile_c,value` checked.
// Throws std::runtime_error naming the file and line when it cannot be read or a line is not nine
// numbers.
std::vector<MarkRow> ReadMarksCsv(const std::filesystem::path& path);

#endif  // PLEIADES_TESTS_SUPPORT_SIMULATED_TRUTH_H
