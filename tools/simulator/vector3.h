// Three-component vectors of the scene model: Earth-fixed positions, velocities and directions.
#ifndef PLEIADES_SIMULATOR_VECTOR3_H
#define PLEIADES_SIMULATOR_VECTOR3_H

#include <cmath>

namespace simulator {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed and order-dependent: x cross y gives +z, while swapping the arguments flips the
// sign.
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Norm(Vec3 a) { return std::sqrt(Dot(a, a)); }
// The vector must have non-zero length: a zero vector gives infinity times zero, so all three
// components become NaN instead of raising an error.
inline Vec3 Normalized(Vec3 a) { return (1.0 / Norm(a)) * a; }

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_VECTOR3_H
