// A circular Keplerian orbit seen from the rotating Earth.
//
// The inertial frame is the Earth-fixed frame frozen at the anchor time; the Earth turns about
// its third axis at kEarthRotationRate. No perturbation acts over a scene's few minutes, so the
// orbit stays circular; its plane is that of a sun-synchronous orbit of its radius.
#ifndef PLEIADES_SIMULATOR_ORBIT_H
#define PLEIADES_SIMULATOR_ORBIT_H

#include "tools/simulator/vector3.h"

namespace simulator {

struct CircularOrbit {
  double radius = 0.0;          // metres from the Earth's centre
  double inclination = 0.0;     // radians
  double ascendingNode = 0.0;   // right ascension of the ascending node, radians
  double anchorLatitude = 0.0;  // argument of latitude at the anchor time, radians
  double anchorTime = 0.0;      // seconds on the scene's time axis
};

// Earth-fixed position (m) and velocity (m/s) of the satellite.
struct OrbitState {
  Vec3 position, velocity;
};

// Inclination (radians) at which the J2 drift of the node of a circular orbit of that radius
// (metres) follows the mean Sun: one turn per tropical year.
double SunSynchronousInclination(double radius);

// The descending circular orbit of radius `radius` and inclination `inclination` (radians) that
// is above the geocentric latitude and longitude (degrees) at `anchorTime`. The latitude must be
// within the inclination's reach.
CircularOrbit DescendingOrbitOver(double radius, double inclination, double geocentricLatDeg, double lonDeg,
                                  double anchorTime);

// State at time t (seconds on the scene's time axis).
OrbitState StateAt(const CircularOrbit& orbit, double t);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_ORBIT_H
