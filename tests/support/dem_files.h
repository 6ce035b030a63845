// DEM rasters written with GDAL for the tests and benchmarks that look at the ground through one: a
// GeoTIFF of one band, its cells' values given as a function of their centres.
#ifndef PLEIADES_TESTS_SUPPORT_DEM_FILES_H
#define PLEIADES_TESTS_SUPPORT_DEM_FILES_H

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct DemFile {
  std::string system;               // what OGRSpatialReference::SetFromUserInput takes
  std::array<double, 6> transform;  // GDAL geotransform
  int width = 0, height = 0;
  std::function<double(double x, double y)> value;  // of the cell centre's georeferenced x, y
  std::vector<std::pair<int, int>> noDataCells;     // column, line of cells set to noData
  std::optional<double> noData = -9999.0;           // the band's no-data value; none declared when empty
  bool doubles = false;                             // 64-bit cells (else 32-bit)
};

// Writes the DEM at path and returns path. Throws std::runtime_error when GDAL cannot.
std::filesystem::path WriteDem(const std::filesystem::path& path, const DemFile& dem);

#endif  // PLEIADES_TESTS_SUPPORT_DEM_FILES_H
