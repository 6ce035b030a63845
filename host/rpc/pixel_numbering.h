// Every numbering of a scene's pixels that the host meets, stated once, as what each gives the
// centre of the scene's first pixel (the record's row 0, col 0). Within a numbering a pixel covers
// half a unit either side of its number, and rows and columns count the same way.
//
// - The record (host/geometry/sensor_model.h): 0 at the centre of the first pixel. Every offset
//   below is a number of that numbering plus a constant.
// - The document's ROW/COL (its frame vertices, locate and project by default): the document's
//   PIXEL_ORIGIN, 1 in every Pleiades and Pleiades Neo document.
// - A profile's RPC document (RPC_*.XML): PHR counts like ROW/COL (1), PNEO from 0 (ProfileNumbering).
//   Its ImagetoGround_Validity_Domain FIRST_ROW/FIRST_COL must be that same number: GDAL's DIMAP
//   reader takes FIRST_COL for the number of the first pixel's centre and subtracts it from both
//   LINE_OFF and SAMP_OFF (GDAL 3.6, gcore/mdreader/reader_pleiades.cpp), so an exported document
//   writes its profile's number there, and its validity domain is the image itself.
// - GDAL's RPC metadata (what gdalinfo shows, an _RPC.TXT file beside an image, an RPC document
//   once GDAL's reader has taken FIRST_COL off): 0 at the centre of the first pixel of the file GDAL
//   opened. Of a tile, the scene's numbers less the tile's first row and column in the scene: GDAL's
//   DIMAP reader shifts a scene's offsets so for a tile it opens, and an _RPC.TXT file beside a tile
//   must carry its tile's shift itself.
// - GDAL's pixel/line (gdaltransform, gdalwarp, QGIS): from the outer corner of the file's first
//   pixel, so 0.5 at its centre; its RPC transformer adds 0.5 to the RPC metadata's numbers.
#ifndef PLEIADES_HOST_RPC_PIXEL_NUMBERING_H
#define PLEIADES_HOST_RPC_PIXEL_NUMBERING_H

#include <string_view>

namespace rpc {

// GDAL's pixel/line of a pixel centre minus its number in GDAL's RPC metadata.
inline constexpr double kTransformerMinusRpc = 0.5;
// GDAL's RPC metadata of a file minus the record's numbers, for a file whose first pixel is the
// scene's (row, col) = (first, first); a tile's first row and column are each subtracted as well.
inline constexpr double kGdalRpcMinusRecord = 0.0;
// GDAL's pixel/line minus the record's numbers, in a file that starts at the scene's first pixel.
inline constexpr double kGdalPixelMinusRecord = kGdalRpcMinusRecord + kTransformerMinusRpc;
// The document's ROW/COL minus the record's numbers: PIXEL_ORIGIN of every document met so far.
inline constexpr double kDocumentMinusRecord = 1.0;
// GDAL's pixel/line of a pixel centre minus its ROW/COL.
inline constexpr double kGdalPixelMinusDocument = kGdalPixelMinusRecord - kDocumentMinusRecord;
static_assert(kGdalPixelMinusDocument == -0.5, "GDAL puts ROW/COL 1 at 0.5");

// How one profile's RPC documents number a pixel, against the document's ROW/COL.
struct ProfileNumbering {
  std::string_view profile;         // METADATA_PROFILE
  double rpcMinusDocument;          // the RPC's line (sample) minus the document's ROW (COL)
  double transformerMinusDocument;  // GDAL's transformer's line (pixel) minus ROW (COL), the RPC read as it is
  // The RPC's line (sample) minus the record's row (col): its number of the first pixel's centre,
  // which an exported document writes as FIRST_ROW and FIRST_COL.
  constexpr double RpcMinusRecord() const { return rpcMinusDocument + kDocumentMinusRecord; }
};

inline constexpr ProfileNumbering kPhrNumbering{"PHR_SENSOR", 0.0, 0.0 + kTransformerMinusRpc};
inline constexpr ProfileNumbering kPneoNumbering{"PNEO_SENSOR", -1.0, -1.0 + kTransformerMinusRpc};
static_assert(kPneoNumbering.transformerMinusDocument == kGdalPixelMinusDocument,
              "GDAL reads a PNEO RPC in its own pixel/line");
static_assert(kPhrNumbering.RpcMinusRecord() == 1.0 && kPneoNumbering.RpcMinusRecord() == 0.0,
              "a PHR RPC puts the first pixel's centre at 1, a PNEO RPC at 0");

// The numbering of a profile; throws std::runtime_error for a profile with no known numbering.
const ProfileNumbering& NumberingOf(std::string_view profile);

// Where a file of the scene starts in it: the record's row and col of the file's first pixel (0, 0
// for a whole-scene image; a tile's, as host/program/tile_layout.h finds it).
struct FileOrigin {
  double firstRow = 0.0, firstCol = 0.0;
};

// The number a numbering gives a record's row (col) in a file starting at origin, and back. These
// are the one place the constants above are applied to a point or an offset.
constexpr double GdalRpcRow(double recordRow, const FileOrigin& file) {
  return recordRow + kGdalRpcMinusRecord - file.firstRow;
}
constexpr double GdalRpcCol(double recordCol, const FileOrigin& file) {
  return recordCol + kGdalRpcMinusRecord - file.firstCol;
}
constexpr double GdalPixelRow(double recordRow, const FileOrigin& file) {
  return GdalRpcRow(recordRow, file) + kTransformerMinusRpc;
}
constexpr double GdalPixelCol(double recordCol, const FileOrigin& file) {
  return GdalRpcCol(recordCol, file) + kTransformerMinusRpc;
}
constexpr double RecordRowOfGdalPixel(double line, const FileOrigin& file) {
  return line - kTransformerMinusRpc - kGdalRpcMinusRecord + file.firstRow;
}
constexpr double RecordColOfGdalPixel(double pixel, const FileOrigin& file) {
  return pixel - kTransformerMinusRpc - kGdalRpcMinusRecord + file.firstCol;
}
constexpr double ProfileRpcNumber(double record, const ProfileNumbering& numbering) {
  return record + numbering.RpcMinusRecord();
}
constexpr double RecordOfProfileRpcNumber(double rpc, const ProfileNumbering& numbering) {
  return rpc - numbering.RpcMinusRecord();
}

}  // namespace rpc

#endif  // PLEIADES_HOST_RPC_PIXEL_NUMBERING_H
