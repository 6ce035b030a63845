#include "tools/simulator/ground_to_image.h"

#include <cmath>
#include <stdexcept>

namespace simulator {

ImagePoint PixelOfGroundPoint(const Scene& scene, const Geodetic& g) {
  const Vec3 target = EarthFixedFromGeodetic(g);
  ImagePoint p{0.5 * (1.0 + scene.config.rows), 0.5 * (1.0 + scene.config.columns)};
  const auto at = [&](double row, double col) {
    return EarthFixedFromGeodetic(GroundPointOfPixelAt(scene, row, col, g.height));
  };
  for (int step = 0; step < 20; ++step) {
    const Vec3 here = at(p.row, p.col);
    // The ground moves almost linearly with the pixel: one pixel either way gives the Jacobian.
    const Vec3 alongRow = at(p.row + 1.0, p.col) - here, alongCol = at(p.row, p.col + 1.0) - here;
    const Vec3 miss = target - here;
    // Least squares of miss = alongRow dr + alongCol dc.
    const double a = Dot(alongRow, alongRow), b = Dot(alongRow, alongCol), c = Dot(alongCol, alongCol);
    const double u = Dot(alongRow, miss), v = Dot(alongCol, miss);
    const double determinant = a * c - b * b;
    const double dr = (c * u - b * v) / determinant, dc = (a * v - b * u) / determinant;
    p.row += dr;
    p.col += dc;
    if (std::fabs(dr) < 1e-6 && std::fabs(dc) < 1e-6) return p;
  }
  throw std::runtime_error("ground to image does not settle");
}

}  // namespace simulator
