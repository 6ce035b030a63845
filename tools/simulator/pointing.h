// Instrument frame, orbital frame and the attitude that points the instrument at the ground.
//
// Instrument frame: Z is the boresight toward the ground, Y the flight direction (the way image
// rows grow), X = Y x Z to the left of the track (the way image columns grow). The line of sight
// of a detector whose look-angle tangents are (tx, ty) is (tx, ty, 1) in that frame.
//
// Orbital frame, from the Earth-fixed position r and velocity v: Z toward the Earth's centre,
// Y along the part of v perpendicular to Z (the ground track, Earth rotation included, as a
// yaw-steered satellite keeps its lines across the track), X = Y x Z.
//
// Attitude: the rotation that takes instrument-frame coordinates to Earth-fixed ones,
// v_earth = R v_instrument, R = orbital frame x RotY(roll) x RotX(-pitch). A positive roll turns
// the boresight to the left of the track, a positive pitch forward.
#ifndef PLEIADES_SIMULATOR_POINTING_H
#define PLEIADES_SIMULATOR_POINTING_H

#include "tools/simulator/orbit.h"
#include "tools/simulator/rotation.h"
#include "tools/simulator/vector3.h"

namespace simulator {

// Columns X, Y, Z of the orbital frame in Earth-fixed coordinates.
Matrix3 OrbitalFrame(const OrbitState& state);

// Instrument-to-Earth-fixed rotation for roll and pitch in radians.
Matrix3 PointingAttitude(const OrbitState& state, double roll, double pitch);

// Line of sight (not normalised) in the instrument frame of look-angle tangents tx, ty.
inline Vec3 InstrumentLineOfSight(double tx, double ty) { return {tx, ty, 1.0}; }

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_POINTING_H
