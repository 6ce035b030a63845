// How the pixels a user gives and is given are numbered (--pixels of locate, project and refine, and
// the pixels of lists of ground control points). The rule of each numbering is said here, once; the
// help of the commands and the README repeat these words.
//
// Every numbering counts rows down the image and columns along a row, with a pixel covering half a
// pixel either side of its number; they differ by an offset from the record's own numbering, which
// the geometry library uses (0 at the centre of the first pixel: host/geometry/sensor_model.h).
#ifndef PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H
#define PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/geometry/image_correction.h"
#include "host/program/scene_geometry.h"

enum class PixelNumbering { kDocument, kZeroBased, kGdal };

struct PixelNumberingRule {
  PixelNumbering numbering;
  const char* name;  // as --pixels takes it
  const char* rule;  // what its numbers are, for --help and the README
};

// Every numbering, the default first. A new one is one more entry here and one more case of
// PixelFrameOf.
inline constexpr PixelNumberingRule kPixelNumberings[] = {
    {PixelNumbering::kDocument, "document",
     "the document's own ROW/COL (for Pleiades 1 at the centre of the first pixel, as its frame vertices and its "
     "RPC model number them)"},
    {PixelNumbering::kZeroBased, "zero-based",
     "the record's own numbers (0 at the centre of the first pixel: ROW/COL less the document's PIXEL_ORIGIN)"},
    {PixelNumbering::kGdal, "gdal",
     "GDAL's and QGIS's line and pixel of the file named, in that order (from the outer corner of its first "
     "pixel, 0.5 at that pixel's centre): of a tile, its own, the scene's less the tile's place as GDAL's DIMAP "
     "reader puts it; of the document or a whole-scene image, the scene's"},
};

// In: a name as --pixels takes it. Out: its numbering; nothing for another name.
std::optional<PixelNumbering> PixelNumberingNamed(std::string_view name);
// In: a numbering. Out: its name.
const char* PixelNumberingName(PixelNumbering numbering);
// The --help text of --pixels: every numbering's name and rule.
std::string PixelNumberingHelp();

// Where the record's pixel (0, 0) lies in a numbering: record row = row - offset.row, and the same
// for the col.
struct PixelOffset {
  double row = 0.0, col = 0.0;
  geometry::ImagePoint ToRecord(geometry::ImagePoint given) const noexcept {
    return {given.row - row, given.col - col};
  }
  geometry::ImagePoint FromRecord(geometry::ImagePoint record) const noexcept {
    return {record.row + row, record.col + col};
  }
};

// The pixels of a command's scene: the offset of the numbering asked for, on the file named; and, when
// the file named is a tile that does not start at the scene's first pixel and the numbering is the
// scene's, the note that says so (that its pixels are not the tile's own, which GDAL and QGIS show),
// "" otherwise.
struct PixelFrame {
  PixelOffset offset;
  std::string note;
};

// In: a numbering, the scene, the file the user named for it (a tile, an image, its document).
// Out: the frame. A tile is a file the scene's document names among its data files (by its name, as
// GDAL finds it), placed as host/program/tile_layout.h says; a document that cannot be read places
// no tile.
PixelFrame PixelFrameOf(PixelNumbering numbering, const SceneGeometry& scene, const std::filesystem::path& named);

#endif  // PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H
