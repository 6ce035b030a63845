// One simulated Pleiades or Pleiades Neo scene: its configuration and the physical model that
// gives, for any line time and column, the satellite state, the attitude and the ground point.
//
// Time axis: seconds from the first image line (row 1), which is the scene's reference time.
// Pixels are counted from 1 (the documents' pixel origin); line r is taken at (r - 1) line
// periods. Look angles are tangents linear in a column index counted from 0.
#ifndef PLEIADES_SIMULATOR_SCENE_H
#define PLEIADES_SIMULATOR_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/simulator/civil_time.h"
#include "tools/simulator/orbit.h"
#include "tools/simulator/rotation.h"
#include "tools/simulator/wgs84.h"

namespace simulator {

enum class Sensor { Phr, Pneo };

// tan(look angle) psi_x (across track, positive to the left) and psi_y (along track, positive
// forward): x0 + x1 k, y0 + y1 k.
struct LookAngles {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};

// A constant error of the attitude, in radians, as a real scene's location bias comes from: the
// satellite's attitude was the one its document says x RotX(roll) x RotY(pitch) x RotZ(yaw), all in
// the satellite frame (roll turns the boresight to the left of the track, pitch forward, yaw about
// the boresight). What the satellite saw (its image, marks, truth and control points) follows the
// biased attitude; its document describes the one it believed, without the bias.
struct AttitudeBias {
  double roll = 0.0, pitch = 0.0, yaw = 0.0;
};

struct SceneConfig {
  Sensor sensor = Sensor::Phr;
  std::string name;  // root of the document and image file names
  CivilTime start;   // UTC of row 1
  int32_t rows = 0, columns = 0;
  double linePeriod = 0.0;          // seconds
  int32_t firstDetectorColumn = 1;  // detector column (from 1) of product column 1
  LookAngles detectorLookAngles;    // over the detector column counted from 0
  double orbitAltitude = 0.0;       // metres above the equatorial radius
  double subSatelliteLatDeg = 0.0;  // geocentric, at the middle line
  double subSatelliteLonDeg = 0.0;
  double rollDeg = 0.0, pitchDeg = 0.0;
  double groundHeight = 0.0;    // metres above the ellipsoid, where the footprint is taken
  double ephemerisStep = 0.0;   // seconds between ephemeris points
  int32_t quaternionCount = 0;  // entries of a quaternion list
  double focalLength = 0.0;     // metres
  double detectorSize = 0.0;    // metres
  bool refraction = false;      // the ground points are where the refracted rays land (refraction.h)
  AttitudeBias attitudeBias;    // zero: the document's attitude is the true one
};

struct Scene {
  SceneConfig config;
  CircularOrbit orbit;
};

// The scene of a configuration: a sun-synchronous descending orbit over the configured point at
// the middle line.
Scene MakeScene(const SceneConfig& config);
// The scene as its document describes it: the same pass without the attitude bias.
Scene DescribedScene(const Scene& scene);

// Seconds from row 1 to (fractional) row `row`.
double LineTime(const Scene& scene, double row);
// Seconds from row 1 to the middle line.
double MiddleTime(const Scene& scene);
// The look angles over the product column counted from 0.
LookAngles ProductLookAngles(const SceneConfig& config);

OrbitState StateAtTime(const Scene& scene, double t);
// Satellite-to-Earth-fixed attitude at time t, the attitude bias included.
Matrix3 AttitudeAt(const Scene& scene, double t);
// The same as a unit quaternion, in the hemisphere of the middle line's quaternion so that a
// sequence of them varies smoothly.
Quaternion AttitudeQuaternionAt(const Scene& scene, double t);
// Earth-fixed unit line of sight at time t of product column `column` (counted from 0).
Vec3 LineOfSightAt(const Scene& scene, double t, double column);
// The middle one of count rows or columns counted from 1 (the lower of the two for an even count):
// where the document puts the centre of the scene.
inline int32_t MiddleOf(int32_t count) { return (count + 1) / 2; }
// Where pixel (row, column), both counted from 1, meets the ground height; the model's truth
// (through the refracting air when the scene has refraction).
Geodetic GroundPointOfPixel(const Scene& scene, double row, double column);
// The same at any geodetic height (metres above the ellipsoid).
Geodetic GroundPointOfPixelAt(const Scene& scene, double row, double column, double height);

// Microseconds from row 1 of the ephemeris points: whole multiples of the step from midnight,
// four steps beyond the scene on either side.
std::vector<int64_t> EphemerisTimes(const Scene& scene);
// Microseconds from row 1 of the quaternion list: quaternionCount entries evenly over the scene
// and a margin of 0.25 s on either side, each on a whole microsecond.
std::vector<int64_t> QuaternionListTimes(const Scene& scene);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_SCENE_H
