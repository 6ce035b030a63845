#include "tools/simulator/pointing.h"

namespace simulator {

Matrix3 OrbitalFrame(const OrbitState& state) {
  const Vec3 z = -1.0 * Normalized(state.position);
  const Vec3 y = Normalized(state.velocity - Dot(state.velocity, z) * z);
  return MatrixFromColumns(Cross(y, z), y, z);
}

Matrix3 PointingAttitude(const OrbitState& state, double roll, double pitch) {
  return Multiply(OrbitalFrame(state), Multiply(AxisRotation(1, roll), AxisRotation(0, -pitch)));
}

}  // namespace simulator
