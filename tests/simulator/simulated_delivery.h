// The simulator and the host program of this build run as child processes on a simulated
// delivery, and what the delivery's document says of its image: read from its text, not from the
// simulator, so that the tests hold the written files to what a reader of the document expects.
#ifndef PLEIADES_TESTS_SIMULATOR_SIMULATED_DELIVERY_H
#define PLEIADES_TESTS_SIMULATOR_SIMULATED_DELIVERY_H

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace simulator_test {

// pleiades-simulate, pleiades-host with these arguments.
ProcessRun Simulate(const std::vector<std::string>& arguments);
ProcessRun Host(const std::vector<std::string>& arguments);

// Raster_Data of a document: its size and bits, and each data file with its tile and the pixels
// it covers (counted from 0, as GDAL counts them) by the Regular_Tiling's tile size.
struct DocumentImage {
  int rows = 0, columns = 0, bits = 0;
  bool tilesFlag = false;                                    // DATA_FILE_TILES
  bool tileSet = false;                                      // Raster_Dimensions/Tile_Set is there
  int tileRows = 0, tileColumns = 0;                         // NTILES_SIZE, or the whole image without a tile set
  int tileRowCount = 1, tileColumnCount = 1, tileCount = 1;  // NTILES_COUNT, NTILES
  struct File {
    int tileRow = 0, tileColumn = 0;
    std::string href;
    int firstRow = 0, firstColumn = 0, rows = 0, columns = 0;
  };
  std::vector<File> files;
};
DocumentImage ReadDocumentImage(const std::filesystem::path& document);

// Band 1 of an image GDAL opens, row by row; throws std::runtime_error when it cannot be read.
struct Raster {
  int rows = 0, columns = 0;
  std::vector<unsigned> values;
  unsigned At(int row, int col) const { return values[static_cast<size_t>(row) * columns + col]; }
};
Raster ReadRaster(const std::filesystem::path& image);

// Points for --points of locate (row,col,height) or project (lon,lat,height), one a line, written
// into folder/name; and the lines of a command's CSV output split into numbers.
std::filesystem::path WritePoints(const std::filesystem::path& folder, const std::string& name,
                                  const std::vector<std::vector<double>>& points);
std::vector<std::vector<double>> CsvNumbers(const std::string& out);

// The distance in metres between two geodetic points (degrees, metres above the ellipsoid).
double Metres(double lonA, double latA, double heightA, double lonB, double latB, double heightB);

}  // namespace simulator_test

#endif  // PLEIADES_TESTS_SIMULATOR_SIMULATED_DELIVERY_H
