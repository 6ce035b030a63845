// The ground under a simulated delivery's marks, from a DEM: band 1 of a raster GDAL opens, in its
// own coordinate system, bilinear between cell centres (as GDAL's RPC transformer reads RPC_DEM),
// its values heights above the WGS84 ellipsoid.
#ifndef PLEIADES_SIMULATOR_DEM_GROUND_H
#define PLEIADES_SIMULATOR_DEM_GROUND_H

#include <filesystem>
#include <memory>

namespace simulator {

class DemGround {
 public:
  // GDAL's drivers must be registered. Throws std::runtime_error naming the file when it does not
  // open as a raster, has no geotransform or coordinate system, or its coordinate system has a
  // vertical part (its heights would not be ellipsoidal).
  explicit DemGround(const std::filesystem::path& file);
  ~DemGround();
  DemGround(const DemGround&) = delete;
  DemGround& operator=(const DemGround&) = delete;

  // In: WGS84 lon, lat in degrees. Out: the height there. Throws std::runtime_error outside the
  // cell centres or beside a no-data cell.
  double HeightAt(double lonDeg, double latDeg) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_DEM_GROUND_H
