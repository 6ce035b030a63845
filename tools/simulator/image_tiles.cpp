/*
 * Works out how an image is cut into a grid of tiles and what the files are called. TilingOf
 * checks the request and fixes the tile size; TileExtentOf then finds one tile's pixels from it
 * and checks nothing, so it needs a tiling made for the same configuration and tile numbers from 1
 * to the counts.
 */
#include "tools/simulator/image_tiles.h"

#include <algorithm>
#include <stdexcept>

namespace simulator {
namespace {

// Rounds up for positive numbers: 1001 over 2 is 1002 / 2 = 501.
int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

}  // namespace

ImageTiling TilingOf(const SceneConfig& config, int32_t tileRowCount, int32_t tileColumnCount, int bits) {
  if (bits != 8 && bits != 16) throw std::invalid_argument("a tile holds 8 or 16 bits a pixel");
  if (tileRowCount < 1 || tileColumnCount < 1) throw std::invalid_argument("a delivery holds at least one tile");
  ImageTiling tiling{tileRowCount, tileColumnCount, CeilDiv(config.rows, tileRowCount),
                     CeilDiv(config.columns, tileColumnCount), bits};
  // The last tile of each way holds what the others leave; it must hold a mark.
  const int32_t lastRows = config.rows - (tileRowCount - 1) * tiling.tileRows;
  // Rounding up can starve the last tile: 100 columns in 9 tiles give 12 each and leave 100 - 96 =
  // 4. The remainder may even be negative, which the test below also refuses.
  const int32_t lastColumns = config.columns - (tileColumnCount - 1) * tiling.tileColumns;
  if (std::min(lastRows, lastColumns) < kSmallestTile)
    throw std::invalid_argument("the image of " + std::to_string(config.rows) + " x " + std::to_string(config.columns) +
                                " pixels cannot be cut into " + std::to_string(tileRowCount) + " x " +
                                std::to_string(tileColumnCount) + " tiles of at least " +
                                std::to_string(kSmallestTile) + " pixels either way");
  return tiling;
}

TileExtent TileExtentOf(const SceneConfig& config, const ImageTiling& tiling, int32_t tileRow, int32_t tileColumn) {
  TileExtent e;
  e.firstRow = 1 + (tileRow - 1) * tiling.tileRows;
  e.firstColumn = 1 + (tileColumn - 1) * tiling.tileColumns;
  // With 1001 rows in tiles of 501, tile row 2 starts at 502 and holds min(501, 500) = 500.
  e.rows = std::min(tiling.tileRows, config.rows - e.firstRow + 1);
  e.columns = std::min(tiling.tileColumns, config.columns - e.firstColumn + 1);
  return e;
}

std::string DeliveryDocumentName(const std::string& name) { return "DIM_" + name + ".XML"; }

std::string TileFileName(const std::string& name, int32_t tileRow, int32_t tileColumn) {
  return "IMG_" + name + "_R" + std::to_string(tileRow) + "C" + std::to_string(tileColumn) + ".TIF";
}

}  // namespace simulator
