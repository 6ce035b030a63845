// How a simulated delivery cuts its image into tiles, as the ground segment's Regular_Tiling does:
// a grid of tile rows and tile columns, every tile of the same size but the last row and column of
// tiles, which hold what is left, and no overlap. Tile (r, c) counts from 1, as tile_R and tile_C
// do; pixels are the document's ROW/COL (1 at the centre of the first pixel).
#ifndef PLEIADES_SIMULATOR_IMAGE_TILES_H
#define PLEIADES_SIMULATOR_IMAGE_TILES_H

#include <cstdint>
#include <string>

#include "tools/simulator/scene.h"

namespace simulator {

struct ImageTiling {
  int32_t tileRowCount = 1, tileColumnCount = 1;  // tiles down and across
  int32_t tileRows = 0, tileColumns = 0;          // pixels of a whole tile (NTILES_SIZE)
  int bits = 16;                                  // 8 or 16 bits unsigned a pixel
};

// The pixels of one tile: its first row and column in the document's numbering, and its size.
struct TileExtent {
  int32_t firstRow = 1, firstColumn = 1, rows = 0, columns = 0;
};

// The tiling of a scene of config's size into tileRowCount x tileColumnCount tiles of
// ceil(rows / tileRowCount) x ceil(columns / tileColumnCount) pixels. Throws std::invalid_argument
// when a tile would be empty or smaller than kSmallestTile pixels either way, or bits is neither 8
// nor 16.
inline constexpr int32_t kSmallestTile = 16;
ImageTiling TilingOf(const SceneConfig& config, int32_t tileRowCount, int32_t tileColumnCount, int bits);

TileExtent TileExtentOf(const SceneConfig& config, const ImageTiling& tiling, int32_t tileRow, int32_t tileColumn);

// The delivery's names for a scene named `name`: DIM_<name>.XML, IMG_<name>_R<r>C<c>.TIF.
std::string DeliveryDocumentName(const std::string& name);
std::string TileFileName(const std::string& name, int32_t tileRow, int32_t tileColumn);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_IMAGE_TILES_H
