// Marks: small squares of their own value drawn into a simulated delivery's image at pixels whose
// ground points the scene's truth gives, so that a test finds each one again in the tiles, or in an
// ortho made from them, and knows where on the ground it must be.
#ifndef PLEIADES_SIMULATOR_MARKS_H
#define PLEIADES_SIMULATOR_MARKS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/simulator/image_tiles.h"
#include "tools/simulator/scene.h"

namespace simulator {

struct Mark {
  int id = 0;                                 // from 1, tile by tile in the document's order
  int32_t row = 0, col = 0;                   // the centre pixel, in the document's ROW/COL numbering
  double height = 0.0, lon = 0.0, lat = 0.0;  // the ground point that pixel's centre sees (WGS84)
  int32_t tileRow = 1, tileColumn = 1;        // the tile that holds the whole square
  int value = 0;                              // the value of the square's pixels
};

// A mark covers the (2 kMarkHalfSize + 1)^2 pixels around its centre pixel; each tile holds
// kMarksPerTileSide x kMarksPerTileSide of them, evenly over it and wholly inside it.
inline constexpr int32_t kMarkHalfSize = 2;
inline constexpr int kMarksPerTileSide = 3;

// The value of every pixel that is no mark's.
int BackgroundValue(int bits);

// How many marks a tiling holds, and how many distinct values its bits have for marks.
int MarkCount(const ImageTiling& tiling);
int MarkRoom(int bits);

// The ellipsoidal height (metres) of the ground at lon, lat (WGS84 degrees); throws
// std::runtime_error where it has none.
using GroundHeight = std::function<double(double lonDeg, double latDeg)>;

// The marks of a tiled image of the scene, each on the ground `ground` gives: its height is the
// ground's at the lon/lat its pixel sees there, to 0.1 mm. Throws std::invalid_argument when the
// tiling holds more marks than its bits have room for (8 bits: 64), std::runtime_error
// when the ground under a mark has no height or its height does not settle.
std::vector<Mark> PlaceMarks(const Scene& scene, const ImageTiling& tiling, const GroundHeight& ground);

// "id,row,col,height,lon,lat,tile_r,tile_c,value" and a line a mark, every fractional number with 17
// significant digits (as the truth file writes them).
std::string WriteMarksCsv(const std::vector<Mark>& marks);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_MARKS_H
