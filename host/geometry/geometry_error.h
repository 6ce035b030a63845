// The error of the geometry: a record that makes no model, a point the model cannot answer, a DEM
// that gives no height. Its own header, so that the GDAL part (host/gdal_part) throws it without
// taking in the sensor model.
#ifndef PLEIADES_HOST_GEOMETRY_GEOMETRY_ERROR_H
#define PLEIADES_HOST_GEOMETRY_GEOMETRY_ERROR_H

#include <stdexcept>

namespace geometry {

// What() says why.
class GeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_GEOMETRY_ERROR_H
