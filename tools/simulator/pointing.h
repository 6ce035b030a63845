// Satellite frame, orbital frame and the attitude that points the instrument at the ground.
//
// Satellite frame: X the flight direction (the way image rows grow), Z the boresight toward the
// ground, Y = Z x X to the right of the track (against the way image columns grow). The line of
// sight of a detector whose look-angle tangents are (tan psi_x, tan psi_y) is
// (tan psi_y, -tan psi_x, 1) in that frame: psi_y looks forward, psi_x to the left of the track.
// This is the frame the ground segment's quaternions turn into the Earth-fixed one.
//
// Orbital frame, from the Earth-fixed position r and velocity v: Z toward the Earth's centre,
// X along the part of v perpendicular to Z (the ground track, Earth rotation included, as a
// yaw-steered satellite keeps its lines across the track), Y = Z x X.
//
// Attitude: the rotation that takes satellite-frame coordinates to Earth-fixed ones,
// v_earth = R v_satellite, R = orbital frame x RotX(roll) x RotY(pitch). A positive roll turns
// the boresight to the left of the track, a positive pitch forward.
#ifndef PLEIADES_SIMULATOR_POINTING_H
#define PLEIADES_SIMULATOR_POINTING_H

#include "tools/simulator/orbit.h"
#include "tools/simulator/rotation.h"
#include "tools/simulator/vector3.h"

namespace simulator {

// Columns X, Y, Z of the orbital frame in Earth-fixed coordinates.
Matrix3 OrbitalFrame(const OrbitState& state);

// Satellite-to-Earth-fixed rotation for roll and pitch in radians.
Matrix3 PointingAttitude(const OrbitState& state, double roll, double pitch);

// Line of sight (not normalised) in the satellite frame of look-angle tangents tx (tan psi_x)
// and ty (tan psi_y).
inline Vec3 SatelliteLineOfSight(double tx, double ty) { return {ty, -tx, 1.0}; }

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_POINTING_H
