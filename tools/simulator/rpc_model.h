// An RPC model (rational polynomial coefficients, the NITF RPC00B form) of a simulated scene,
// fitted by least squares to the scene's own ground points, and its evaluation.
//
// Pixel numbering: each profile numbers pixels as its ground segment does. A PHR RPC counts like
// the document's ROW/COL, 1 at the centre of the first pixel; a PNEO RPC puts 0 at the centre of
// the first pixel. RpcPixelBase gives that number.
#ifndef PLEIADES_SIMULATOR_RPC_MODEL_H
#define PLEIADES_SIMULATOR_RPC_MODEL_H

#include <array>
#include <string>

#include "tools/simulator/scene.h"

namespace simulator {

// The 20 terms of a cubic in normalised (x, y, h), in RPC00B order: 1, x, y, h, xy, xh, yh, x^2,
// y^2, h^2, xyh, x^3, xy^2, xh^2, x^2y, y^3, yh^2, x^2h, y^2h, h^3. Ground to image x is the
// longitude and y the latitude; image to ground x is the column and y the row.
using RpcTerms = std::array<double, 20>;
RpcTerms RpcTermsOf(double x, double y, double h);

struct RpcFit {
  int pixelBase = 1;  // the RPC's number of the centre of the first pixel
  double lineOff = 0, sampOff = 0, latOff = 0, lonOff = 0, heightOff = 0;
  double lineScale = 1, sampScale = 1, latScale = 1, lonScale = 1, heightScale = 1;
  RpcTerms lineNum{}, lineDen{}, sampNum{}, sampDen{};  // ground to image
  RpcTerms lonNum{}, lonDen{}, latNum{}, latDen{};      // image to ground
  // Validity domains: the ground and image extent of the fit grid.
  double firstLon = 0, firstLat = 0, lastLon = 0, lastLat = 0;
  double firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
  // Worst residuals over the fit grid and the truth grid: pixels (ground to image, the larger of
  // line and sample) and metres on the ground (image to ground).
  double worstPixels = 0, worstMetres = 0;
};

int RpcPixelBase(Sensor sensor);
// Lowest and highest height (metres above the ellipsoid) the fit covers.
double RpcLowestHeight(const Scene& scene);
double RpcHighestHeight(const Scene& scene);

RpcFit FitRpc(const Scene& scene);

// Ground to image in the RPC's own numbering: {line, sample}.
std::array<double, 2> RpcGroundToImage(const RpcFit& rpc, double lonDeg, double latDeg, double height);
// Image to ground by the image-to-ground functions, in the RPC's own numbering: {lon, lat}.
std::array<double, 2> RpcImageToGround(const RpcFit& rpc, double line, double sample, double height);

// The RPC document, in the layout of the ground segment's RPC_*.XML.
std::string WriteRpcDocument(const Scene& scene, const RpcFit& rpc);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_RPC_MODEL_H
