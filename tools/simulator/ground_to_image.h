// Ground to image through the scene's own model: the pixel whose line of sight meets a ground
// point, the inverse of GroundPointOfPixelAt.
#ifndef PLEIADES_SIMULATOR_GROUND_TO_IMAGE_H
#define PLEIADES_SIMULATOR_GROUND_TO_IMAGE_H

#include "tools/simulator/scene.h"

namespace simulator {

// A pixel in the document's ROW/COL numbering (1 at the centre of the first pixel), fractional.
struct ImagePoint {
  double row = 0.0, col = 0.0;
};

// The pixel that sees the geodetic point g at its height, found by Newton steps on
// GroundPointOfPixelAt from the centre of the image, to 1e-6 pixel. It may lie outside the image.
// Throws std::runtime_error when the steps do not settle.
ImagePoint PixelOfGroundPoint(const Scene& scene, const Geodetic& g);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_GROUND_TO_IMAGE_H
