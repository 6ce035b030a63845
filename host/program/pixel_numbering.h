// How the pixels a user gives and is given are numbered (--pixels of locate, project and refine, and
// the pixels of lists of ground control points). The rule of each numbering is said here, once; the
// help of the commands and the README repeat these words.
//
// Every numbering counts rows down the image and columns along a row, with a pixel covering half a
// pixel either side of its number; they differ by an offset from the record's own numbering, which
// the geometry library uses (0 at the centre of the first pixel: host/geometry/sensor_model.h).
#ifndef PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H
#define PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H

#include <optional>
#include <string>
#include <string_view>

#include "host/geometry/image_correction.h"
#include "host/program/scene_geometry.h"

enum class PixelNumbering { kDocument, kZeroBased };

struct PixelNumberingRule {
  PixelNumbering numbering;
  const char* name;  // as --pixels takes it
  const char* rule;  // what its numbers are, for --help and the README
};

// Every numbering, the default first. A new one is one more entry here and one more case of
// PixelOffsetOf.
inline constexpr PixelNumberingRule kPixelNumberings[] = {
    {PixelNumbering::kDocument, "document",
     "the document's own ROW/COL (for Pleiades 1 at the centre of the first pixel, as its frame vertices and its "
     "RPC model number them)"},
    {PixelNumbering::kZeroBased, "zero-based",
     "the record's own numbers (0 at the centre of the first pixel: ROW/COL less the document's PIXEL_ORIGIN)"},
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

// In: a numbering, the scene. Out: its offset there.
PixelOffset PixelOffsetOf(PixelNumbering numbering, const SceneGeometry& scene);

#endif  // PLEIADES_HOST_PROGRAM_PIXEL_NUMBERING_H
