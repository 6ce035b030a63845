#include "host/geometry/heights.h"

#include <cmath>

#include "host/gdal_part/gdal_part.h"

namespace geometry {

struct DemHeights::Parts {
  std::unique_ptr<gdal_part::DemRaster> raster;
};

DemHeights::DemHeights(const std::filesystem::path& file)
    : parts_(std::make_unique<Parts>(Parts{gdal_part::Get().openDem(file)})) {}

DemHeights::~DemHeights() = default;

double DemHeights::HeightAt(double lon, double lat) const { return parts_->raster->HeightAt(lon, lat); }

GroundLocation ImageToGroundOn(const SensorModel& model, double row, double col, const HeightSource& heights) {
  if (heights.Constant()) return ImageToGround(model, row, col, heights.HeightAt(0.0, 0.0));
  // Fixed point on the height: locate at a height, read the DEM there, locate again. The change of
  // height shrinks by the terrain's slope against the line of sight at each round.
  GroundLocation location = ImageToGround(model, row, col, 0.0);
  for (int round = 0; round < 50; ++round) {
    const double height = heights.HeightAt(location.lon, location.lat);
    const double change = height - location.height;
    location = ImageToGround(model, row, col, height);
    if (std::fabs(change) < 1e-3) return location;
  }
  throw GeometryError("the DEM height along the line of sight does not settle (terrain too steep for it)");
}

}  // namespace geometry
