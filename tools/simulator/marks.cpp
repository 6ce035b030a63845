/*
 * Spreads a fixed pattern of marks over each tile, finds the ground point under every centre
 * pixel, and writes the list as CSV. PlaceMarks first checks that the bit depth offers enough
 * distinct values, then walks the tiles row by row. For each mark it solves for the height where
 * line of sight and terrain agree. A mark's id, its value and its place in the vector all follow
 * from that one walk, so changing the loop order renumbers them.
 */
#include "tools/simulator/marks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/simulator/number_text.h"

namespace simulator {
namespace {

// 8 bits: the background dark, the marks bright, three values apart; 16 bits likewise, wider.
struct MarkValues {
  int background, first, step, last;
};
// Every depth other than 8 gets the wider set of values.
MarkValues ValuesOf(int bits) { return bits == 8 ? MarkValues{16, 64, 3, 255} : MarkValues{1000, 4000, 16, 65535}; }

// Where the k-th of kMarksPerTileSide marks lies along a tile side of `size` pixels, counted from 0.
int32_t OffsetAlong(int32_t size, int k) {
  // The k + 0.5 centres each mark in its third of the side: 256 pixels give 42.67, 128 and 213.33,
  // so 43, 128 and 213.
  const auto offset = static_cast<int32_t>(std::lround((k + 0.5) * size / kMarksPerTileSide));
  // Keeps the whole square inside a small tile. The side must be at least 2 * 2 + 1 = 5 pixels, or
  // the bounds cross, which std::clamp does not allow.
  return std::clamp(offset, kMarkHalfSize, size - 1 - kMarkHalfSize);
}

// The ground point of a pixel on the ground: the height at which the ground's height, where the
// line of sight meets that height, is that height again.
Geodetic OnTheGround(const Scene& scene, int32_t row, int32_t col, const GroundHeight& ground, int id) {
  double height = scene.config.groundHeight;
  for (int round = 0; round < 100; ++round) {
    const Geodetic g = GroundPointOfPixelAt(scene, row, col, height);
    const double next = ground(g.lonDeg, g.latDeg);
    // A NaN height never passes this test, so it ends in the throw after 100 rounds.
    if (std::fabs(next - height) < 1e-4) {
      // Recomputed at `next`, so that longitude and latitude belong to the height returned with
      // them.
      Geodetic there = GroundPointOfPixelAt(scene, row, col, next);
      there.height = next;  // what the truth aimed at, not its micrometre of iteration
      return there;
    }
    height = next;
  }
  throw std::runtime_error("the ground under mark " + std::to_string(id) + " (row " + std::to_string(row) + ", col " +
                           std::to_string(col) + ") does not settle: too steep for its line of sight");
}

}  // namespace

int BackgroundValue(int bits) { return ValuesOf(bits).background; }

int MarkCount(const ImageTiling& tiling) {
  return tiling.tileRowCount * tiling.tileColumnCount * kMarksPerTileSide * kMarksPerTileSide;
}

int MarkRoom(int bits) {
  const MarkValues values = ValuesOf(bits);
  // For 8 bits (255 - 64) / 3 + 1 = 64, the division rounding down.
  return (values.last - values.first) / values.step + 1;
}

std::vector<Mark> PlaceMarks(const Scene& scene, const ImageTiling& tiling, const GroundHeight& ground) {
  const MarkValues values = ValuesOf(tiling.bits);
  const int count = MarkCount(tiling), room = MarkRoom(tiling.bits);
  // With 9 marks a tile, 8 bits suffice for 7 tiles (63 marks) but not for 8 (72). Passing this
  // check keeps each value below at or under `last`.
  if (count > room)
    throw std::invalid_argument(std::to_string(tiling.bits) + "-bit tiles have distinct values for " +
                                std::to_string(room) + " marks, not the " + std::to_string(count) + " of " +
                                std::to_string(tiling.tileRowCount) + " x " + std::to_string(tiling.tileColumnCount) +
                                " tiles");
  std::vector<Mark> marks;
  for (int32_t r = 1; r <= tiling.tileRowCount; ++r)
    for (int32_t c = 1; c <= tiling.tileColumnCount; ++c) {
      const TileExtent tile = TileExtentOf(scene.config, tiling, r, c);
      for (int i = 0; i < kMarksPerTileSide; ++i)
        for (int j = 0; j < kMarksPerTileSide; ++j) {
          Mark m;
          // Taken before the push, so ids run from 1 without gaps and id - 1 is the index in the
          // vector.
          m.id = static_cast<int>(marks.size()) + 1;
          m.row = tile.firstRow + OffsetAlong(tile.rows, i);
          m.col = tile.firstColumn + OffsetAlong(tile.columns, j);
          const Geodetic g = OnTheGround(scene, m.row, m.col, ground, m.id);
          m.height = g.height;
          m.lon = g.lonDeg;
          m.lat = g.latDeg;
          m.tileRow = r;
          m.tileColumn = c;
          // One value per id: in 8 bits mark 1 gets 64, mark 2 gets 67 and mark 64 gets 253.
          m.value = values.first + values.step * (m.id - 1);
          marks.push_back(m);
        }
    }
  return marks;
}

std::string WriteMarksCsv(const std::vector<Mark>& marks) {
  std::string text = "id,row,col,height,lon,lat,tile_r,tile_c,value\n";
  for (const Mark& m : marks) {
    text += std::to_string(m.id) + "," + std::to_string(m.row) + "," + std::to_string(m.col);
    // 17 significant digits are enough for a double to read back unchanged.
    for (double value : {m.height, m.lon, m.lat}) text += "," + SignificantText(value, 17);
    text += "," + std::to_string(m.tileRow) + "," + std::to_string(m.tileColumn) + "," + std::to_string(m.value) + "\n";
  }
  return text;
}

}  // namespace simulator
