/*
 * Works out from a product document's XML where each image tile starts in the scene, leaving a
 * tile at the origin in the cases where GDAL does. ReadTileLayout loads and parses the bytes and
 * hands the root to TileLayoutOf, which reads the tile size and overlaps once and then places the
 * files one by one. Find later matches an image file to its placement by name. The layout holds
 * copies of its texts, so it outlives the parsed document.
 */
#include "host/program/tile_layout.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include <pugixml.hpp>

#include "host/program/delivery.h"
#include "host/program/user_file.h"

namespace {

// A number as GDAL's reader takes it (atoi): blanks, a sign and the digits that follow, the rest
// ignored; 0 when no digit comes.
long long LeadingInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  // from_chars accepts a minus sign but not a plus, so the plus is dropped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // No digits and a number too large for long long both end as 0; "12px" gives 12.
  return result.ec == std::errc() ? value : 0;
}

// Keeps an absent attribute (nothing) apart from one that is present but holds no number (0); the
// placement below depends on that difference.
std::optional<long long> IntegerAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return std::nullopt;
  return LeadingInteger(attribute.value());
}

// The last part of a name, after its last / or \ (GDAL's CPLGetFilename).
std::string_view FileNamePart(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

// The pointer leads into tiles, so it holds only while this layout lives and its tiles are not
// changed.
const TilePlacement* TileLayout::Find(const std::filesystem::path& file) const {
  const std::string name = file.filename().string();
  for (const TilePlacement& tile : tiles) {
    if (FileNamePart(tile.href) == name) return &tile;
  }
  return nullptr;
}

TileLayout TileLayoutOf(const pugi::xml_node& root) {
  TileLayout layout;
  const pugi::xml_node rasterData = root.child("Raster_Data");
  // pugixml answers a missing child with an empty node, so the chain needs no tests: an absent
  // overlap reads as "" and becomes 0, an absent size leaves tileRows and tileColumns empty.
  const pugi::xml_node tiling = rasterData.child("Raster_Dimensions").child("Tile_Set").child("Regular_Tiling");
  const pugi::xml_node size = tiling.child("NTILES_SIZE");
  layout.tileRows = IntegerAttribute(size, "nrows");
  layout.tileColumns = IntegerAttribute(size, "ncols");
  const long long overlapRow = LeadingInteger(tiling.child_value("OVERLAP_ROW"));
  const long long overlapCol = LeadingInteger(tiling.child_value("OVERLAP_COL"));
  const pugi::xml_node files = rasterData.child("Data_Access").child("Data_Files");
  // Counted beforehand, because even the first tile's placement depends on whether it is the only
  // one.
  size_t count = 0;
  for (const pugi::xml_node& file : files.children("Data_File")) {
    (void)file;
    ++count;
  }
  for (const pugi::xml_node& file : files.children("Data_File")) {
    TilePlacement tile;
    tile.href = file.child("DATA_FILE_PATH").attribute("href").value();
    tile.tileRow = IntegerAttribute(file, "tile_R");
    tile.tileColumn = IntegerAttribute(file, "tile_C");
    // A tile that may lie away from the scene's first pixel: not known to be R1C1, or one of several.
    const bool elsewhere =
        !(tile.tileRow == 1 && tile.tileColumn == 1) && (count > 1 || tile.tileRow || tile.tileColumn);
    // The first reason that applies is kept, and with a reason firstRow and firstCol stay 0. The
    // order also ensures that the optionals dereferenced in the last branch hold values.
    std::string unshifted;
    if (!tile.tileRow || !tile.tileColumn) {
      unshifted = "a Data_File without tile_R or tile_C";
    } else if (!layout.tileRows || !layout.tileColumns) {
      unshifted = "no Regular_Tiling/NTILES_SIZE nrows and ncols";
    } else if (overlapRow != 0 || overlapCol != 0) {
      unshifted = "tiles that overlap (OVERLAP_ROW or OVERLAP_COL not 0)";
    } else if (count == 1) {
      // GDAL's reader numbers repeated elements (Data_File_1, _2, ...) and looks for those alone.
      unshifted = "a single Data_File";
    } else {
      // tile_R and tile_C count from 1: with nrows 1000, tile_R 1 starts at row 0 and tile_R 3 at
      // row 2000.
      tile.firstRow = (*tile.tileRow - 1) * *layout.tileRows;
      tile.firstCol = (*tile.tileColumn - 1) * *layout.tileColumns;
    }
    // Only the first affected tile is reported. A single R1C1 file has a reason but belongs at the
    // origin, so it leaves the text empty; a single file marked R2C1 sets it.
    if (elsewhere && !unshifted.empty() && layout.unshifted.empty()) {
      layout.unshifted =
          "GDAL puts " + std::string(FileNamePart(tile.href)) + " at the scene's first pixel: " + unshifted;
    }
    layout.tiles.push_back(std::move(tile));
  }
  return layout;
}

TileLayout ReadTileLayout(const DeliveryFile& document) {
  // Parsing in place rewrites this buffer and leaves the nodes pointing into it, so bytes is
  // declared before xml and outlives it.
  std::string bytes = ReadUserFile(document.Readable());
  pugi::xml_document xml;
  if (!xml.load_buffer_inplace(bytes.data(), bytes.size())) {
    throw std::runtime_error("the document " + document.Shown().string() + " does not parse as XML");
  }
  return TileLayoutOf(xml.document_element());
}
