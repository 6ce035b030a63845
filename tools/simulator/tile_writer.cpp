/*
 * Draws each tile of an image as a TIFF of flat background with square marks on it. WriteTiles
 * walks the tile grid, picks the marks assigned to each tile and hands them to WriteTile, which
 * fills and writes one block of lines at a time. GDAL's last-error state is shared by the whole
 * path: it is cleared before a tile is created and read again after the tile is closed.
 */
#include "tools/simulator/tile_writer.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace simulator {
namespace {

// Lets unique_ptr close the dataset, also when an exception leaves WriteTile early.
struct DatasetCloser {
  void operator()(GDALDataset* open) const { GDALClose(open); }
};

// Lines written at once: a tile's memory stays small whatever its size.
constexpr int32_t kLinesAtOnce = 256;

// Must be called before any further GDAL call, since it takes the text of the last error recorded.
std::runtime_error WriteError(const std::filesystem::path& path) {
  return std::runtime_error("cannot write the tile " + path.string() + ": " + CPLGetLastErrorMsg());
}

void WriteTile(const std::filesystem::path& path, const TileExtent& tile, int bits, const std::vector<Mark>& marks) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) throw std::runtime_error("GDAL has no GTiff driver");
  CPLStringList options;
  options.SetNameValue("COMPRESS", "LZW");
  // No GeoTIFF keys and no GDAL metadata tags: a sensor product's tile is a bare image.
  options.SetNameValue("PROFILE", "BASELINE");
  // Without this, an error left from earlier work would make the check after closing fail a good
  // tile.
  CPLErrorReset();
  std::unique_ptr<GDALDataset, DatasetCloser> dataset(
      driver->Create(path.c_str(), tile.columns, tile.rows, 1, bits == 8 ? GDT_Byte : GDT_UInt16, options.List()));
  if (!dataset) throw WriteError(path);
  GDALRasterBand* band = dataset->GetRasterBand(1);
  std::vector<uint16_t> lines;
  for (int32_t first = 0; first < tile.rows; first += kLinesAtOnce) {
    // The last block may be shorter: 600 rows are written as 256, 256 and 88.
    const int32_t count = std::min(kLinesAtOnce, tile.rows - first);
    lines.assign(static_cast<size_t>(count) * static_cast<size_t>(tile.columns),
                 static_cast<uint16_t>(BackgroundValue(bits)));
    for (const Mark& m : marks) {
      // The mark's square in the tile's own pixels, counted from 0.
      const int32_t row = m.row - tile.firstRow, col = m.col - tile.firstColumn;
      // The square is clipped to the current block and to the tile, so a mark that crosses a block
      // boundary is drawn in part by each block. Where marks overlap, the later one in the list
      // wins.
      for (int32_t r = std::max(row - kMarkHalfSize, first); r <= std::min(row + kMarkHalfSize, first + count - 1); ++r)
        for (int32_t c = std::max(col - kMarkHalfSize, 0); c <= std::min(col + kMarkHalfSize, tile.columns - 1); ++c)
          lines[static_cast<size_t>(r - first) * static_cast<size_t>(tile.columns) + static_cast<size_t>(c)] =
              static_cast<uint16_t>(m.value);
    }
    // The buffer is 16-bit whatever the tile's depth; GDAL converts to the band's type while
    // writing.
    if (band->RasterIO(GF_Write, 0, first, tile.columns, count, lines.data(), tile.columns, count, GDT_UInt16, 0, 0,
                       nullptr) != CE_None)
      throw WriteError(path);
  }
  dataset.reset();  // the last strips go to the file here
  // Closing through the unique_ptr returns no status, so a failure during the final flush shows
  // only in the error state.
  if (CPLGetLastErrorType() == CE_Failure) throw WriteError(path);
}

}  // namespace

void WriteTiles(const std::filesystem::path& folder, const SceneConfig& config, const ImageTiling& tiling,
                const std::vector<Mark>& marks) {
  for (int32_t r = 1; r <= tiling.tileRowCount; ++r)
    for (int32_t c = 1; c <= tiling.tileColumnCount; ++c) {
      // Marks are chosen by their tile indices alone; one that names a tile outside the grid is
      // drawn nowhere.
      std::vector<Mark> inTile;
      std::copy_if(marks.begin(), marks.end(), std::back_inserter(inTile),
                   [&](const Mark& m) { return m.tileRow == r && m.tileColumn == c; });
      WriteTile(folder / TileFileName(config.name, r, c), TileExtentOf(config, tiling, r, c), tiling.bits, inTile);
    }
}

}  // namespace simulator
