// The files an RPC fitted to a record's model (host/rpc/model_rpc.h) is written to, each in its own
// numbering, applied here through host/rpc/pixel_numbering.h and nowhere else: GDAL's RPC text file
// for one image file of the scene, and a DIMAP RPC document in the ground segment's layout. The
// writers make text; writing it is the caller's.
//
// What the files say of the error (ERR_BIAS, ERR_RAND; the DIMAP layout's ERR_BIAS_ROW/COL/LON/LAT),
// in metres per horizontal axis as RPC00B has them, is the fit's own on its check grid: how closely
// the RPC follows the record's model. It is not the model's accuracy on the ground, which nothing
// here knows: an unrefined real scene misses its measured points by some 5-8 m.
#ifndef PLEIADES_HOST_RPC_RPC_FORMATS_H
#define PLEIADES_HOST_RPC_RPC_FORMATS_H

#include <filesystem>
#include <string>
#include <string_view>

#include "host/rpc/model_rpc.h"
#include "host/rpc/pixel_numbering.h"

namespace rpc {

// The fit's error in metres (the check grid's residuals times the ground length of a pixel).
struct FitErrors {
  double biasRow = 0.0, biasCol = 0.0;      // |mean| of the line and sample residuals
  double randomRow = 0.0, randomCol = 0.0;  // their root mean square about the mean
  double biasNorth = 0.0, biasEast = 0.0;   // |mean| of the image-to-ground functions' residuals
  // Per horizontal axis, the root mean square of the two axes: RPC00B's ERR_BIAS and ERR_RAND.
  double bias = 0.0, random = 0.0;
};
FitErrors ErrorsOf(const ModelRpc& fit);

// Where GDAL looks for the RPC text file of an image: beside it, its name less the extension and
// "_RPC.TXT" (GDAL's own writer's name; its reader takes _rpc.txt too): IMG_X_R1C2.TIF ->
// IMG_X_R1C2_RPC.TXT.
std::filesystem::path GdalRpcFileOf(const std::filesystem::path& image);

// GDAL's RPC text file of the image file that starts at `file` in the scene: ERR_BIAS, ERR_RAND,
// the offsets and scales, then LINE_NUM_COEFF_1..20, LINE_DEN_COEFF_, SAMP_NUM_COEFF_,
// SAMP_DEN_COEFF_, one "NAME: value" a line, each value the shortest text that reads back as its
// double. Its lines and samples are GDAL's RPC numbering of that file.
std::string GdalRpcText(const ModelRpc& fit, const FileOrigin& file);

// The RPC document of the scene in the layout of the ground segment's RPC_*.XML (GroundtoImage and
// ImagetoGround values with their validity domains), in the profile's numbering, FIRST_ROW and
// FIRST_COL its number of the first pixel's centre. comment goes first in the document (it must
// not hold "--").
std::string DimapRpcDocument(const ModelRpc& fit, const ProfileNumbering& numbering, std::string_view comment);

// The shortest text that reads back as exactly value, whatever the locale.
std::string ShortestNumberText(double value);

}  // namespace rpc

#endif  // PLEIADES_HOST_RPC_RPC_FORMATS_H
