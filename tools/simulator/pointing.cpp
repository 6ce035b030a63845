/*
 * Builds an orbital frame from position and velocity, then applies roll and pitch to it.
 */
#include "tools/simulator/pointing.h"

namespace simulator {

Matrix3 OrbitalFrame(const OrbitState& state) {
  const Vec3 z = -1.0 * Normalized(state.position);
  // Taking away the part of the velocity along z makes x perpendicular to it, so the frame is a
  // true rotation.
  const Vec3 x = Normalized(state.velocity - Dot(state.velocity, z) * z);
  return MatrixFromColumns(x, Cross(z, x), z);
}

Matrix3 PointingAttitude(const OrbitState& state, double roll, double pitch) {
  // The rightmost factor acts first on a satellite-frame vector: pitch, then roll, then the frame.
  return Multiply(OrbitalFrame(state), Multiply(AxisRotation(0, roll), AxisRotation(1, pitch)));
}

}  // namespace simulator
