// An RPC model (rational polynomial coefficients, the NITF RPC00B form) of a simulated scene,
// fitted by least squares to the scene's own ground points (with the fit and the evaluation the
// host shares, host/rpc/rpc_fit.h), and its document.
//
// Pixel numbering: each profile numbers pixels as its ground segment does. A PHR RPC counts like
// the document's ROW/COL, 1 at the centre of the first pixel; a PNEO RPC puts 0 at the centre of
// the first pixel. RpcPixelBase gives that number.
#ifndef PLEIADES_SIMULATOR_RPC_MODEL_H
#define PLEIADES_SIMULATOR_RPC_MODEL_H

#include <array>
#include <string>

#include "host/rpc/rpc_fit.h"
#include "tools/simulator/scene.h"

namespace simulator {

struct RpcFit {
  int pixelBase = 1;  // the RPC's number of the centre of the first pixel
  rpc::Rpc00b model;  // offsets, scales and the four functions, in the RPC's own numbering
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

// The RPC document, in the layout of the ground segment's RPC_*.XML.
std::string WriteRpcDocument(const Scene& scene, const RpcFit& rpc);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_RPC_MODEL_H
