// Where each image file a product document names lies in its scene, as GDAL's DIMAP metadata
// reader places it (GDAL 3.6, gcore/mdreader/reader_pleiades.cpp), so that a tile's pixels here
// are the pixels GDAL and QGIS show of that tile.
//
// The files are the document's Raster_Data/Data_Access/Data_Files/Data_File, each its
// DATA_FILE_PATH href with tile_R and tile_C. The tile's first row is (tile_R - 1) x nrows and its
// first column (tile_C - 1) x ncols, with nrows and ncols of
// Raster_Dimensions/Tile_Set/Regular_Tiling/NTILES_SIZE, in the scene's 0-based numbering (the
// record's, host/rpc/pixel_numbering.h). As GDAL does, nothing is shifted when the tiling's
// OVERLAP_ROW or OVERLAP_COL is not 0 (absent: 0), or when a tile lacks tile_R or tile_C or the
// tiling its size; NTILES_COUNT is not read (the 2013 documents say ntiles_R="2" ntiles_C="1" of
// their tiles R1C1 and R1C2, which lie side by side). GDAL finds the Data_File of the file it opened
// by the file's name: the first whose href ends in the same name, compared exactly.
#ifndef PLEIADES_HOST_PROGRAM_TILE_LAYOUT_H
#define PLEIADES_HOST_PROGRAM_TILE_LAYOUT_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/program/delivery.h"

namespace pugi {
class xml_node;
}

struct TilePlacement {
  std::string href;                      // the DATA_FILE_PATH href, as written
  std::optional<long long> tileRow;      // tile_R
  std::optional<long long> tileColumn;   // tile_C
  long long firstRow = 0, firstCol = 0;  // the scene's 0-based row and col of its first pixel
};

struct TileLayout {
  std::vector<TilePlacement> tiles;                // in the document's order
  std::optional<long long> tileRows, tileColumns;  // NTILES_SIZE nrows, ncols
  // Why GDAL puts a tile (or every tile) at the scene's origin although it is not R1C1; "" when it
  // shifts each as its tile_R and tile_C say.
  std::string unshifted;

  // The placement GDAL takes for an image file it opens: the first tile whose href names a file of
  // the same name; nothing when none does.
  const TilePlacement* Find(const std::filesystem::path& file) const;
};

// In: the root element (Dimap_Document) of a parsed product document. Out: its tiles.
TileLayout TileLayoutOf(const pugi::xml_node& root);

// In: a product document (an archive's member stands for its extracted copy). Out: TileLayoutOf its
// root, the document read through user_file.h. Throws UnreadableFile when it cannot be read, and
// std::runtime_error when it does not parse.
TileLayout ReadTileLayout(const DeliveryFile& document);

#endif  // PLEIADES_HOST_PROGRAM_TILE_LAYOUT_H
