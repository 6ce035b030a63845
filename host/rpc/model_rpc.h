// A terrain-independent RPC00B fitted to a record's sensor model (host/geometry/sensor_model.h),
// refined by an image correction or not, over the whole image and a height range, and how well it
// follows the model on an independent check grid.
//
// Numbering: the fitted model's lines and samples are the record's 0-based rows and cols of the
// refined image (host/rpc/pixel_numbering.h); a format's own numbering is a shift of lineOff and
// sampOff (and of its validity domain), nothing else.
//
// The fit grid: kFitSide x kFitSide image points from the outer edge of the first pixel to that of
// the last (-0.5 .. rows - 0.5, the same for columns), at kFitHeights heights from the lowest to the
// highest, corners included; each point's ground position is the model's. The half pixel beyond
// the edge pixels' centres is all the margin there is: the model answers nothing outside the image
// (and a record's samples end a few lines beyond it). The check grid lies between: the middles of
// the fit grid's cells, in rows, columns and heights ((kFitSide - 1)^2 x (kFitHeights - 1) points),
// where a fit's error between its points is largest. With a correction, the grids are laid on the
// model's image and carried to the refined one by the correction, so every point is one the model
// answers.
//
// Each of the four functions (line, sample; lon, lat) is fitted by FitRational (host/rpc/rpc_fit.h),
// with its regularisation where its design is ill-conditioned.
#ifndef PLEIADES_HOST_RPC_MODEL_RPC_H
#define PLEIADES_HOST_RPC_MODEL_RPC_H

#include "host/geometry/image_correction.h"
#include "host/geometry/sensor_model.h"
#include "host/rpc/rpc_fit.h"

namespace rpc {

inline constexpr int kFitSide = 15;
inline constexpr int kFitHeights = 7;

struct ModelRpcRequest {
  double lowHeight = 0.0, highHeight = 0.0;         // metres above the WGS84 ellipsoid, lowHeight < highHeight
  geometry::ImageCorrection correction;             // the model's pixel to the refined pixel; identity: none
  Damping damping = Damping::kWhereIllConditioned;  // (tests show what an undamped fit would be)
};

// The RPC minus the model over a grid: ground to image in pixels (line, sample; "pixels" the
// distance of the two), image to ground in horizontal metres.
struct GridResiduals {
  int points = 0;
  double worstLine = 0.0, worstSample = 0.0, worstPixels = 0.0;
  double rmsLine = 0.0, rmsSample = 0.0, rmsPixels = 0.0;
  double meanLine = 0.0, meanSample = 0.0;
  double worstMetres = 0.0, rmsMetres = 0.0;
  double meanNorthMetres = 0.0, meanEastMetres = 0.0;  // of the image-to-ground functions
};

struct ModelRpc {
  Rpc00b rpc;  // lines and samples: the record's 0-based rows and cols of the refined image
  int rows = 0, columns = 0;
  double lowHeight = 0.0, highHeight = 0.0;
  double minLon = 0.0, maxLon = 0.0, minLat = 0.0, maxLat = 0.0;  // the fit grid's ground extent
  // The ground length of one pixel along the rows and along the columns at the image's centre and
  // the middle height: what turns the residuals' pixels into metres.
  double metresPerRow = 0.0, metresPerCol = 0.0;
  Rpc00bFits fits;  // each function's condition and damping
  GridResiduals fit, check;
};

// In: a model, the heights and correction. Out: the RPC and its residuals. Throws GeometryError
// when the model cannot locate a grid point or the correction cannot be inverted, and
// std::invalid_argument when the heights are not an increasing finite range or the points do not
// determine a fit.
ModelRpc FitModelRpc(const geometry::SensorModel& model, const ModelRpcRequest& request);

}  // namespace rpc

#endif  // PLEIADES_HOST_RPC_MODEL_RPC_H
