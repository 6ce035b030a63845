// What a simulated document says about its geometry, read back from its XML text with pugixml
// the way the plug-in's DIMAP library reads real documents (same paths, units and column base),
// and the ground point of a pixel computed from those values alone.
#ifndef PLEIADES_TESTS_SIMULATOR_DOCUMENT_VALUES_H
#define PLEIADES_TESTS_SIMULATOR_DOCUMENT_VALUES_H

#include <array>
#include <string>
#include <vector>

#include "tools/simulator/rotation.h"
#include "tools/simulator/scene.h"
#include "tools/simulator/vector3.h"

namespace simulator_test {

struct TimedPoint {
  double t;  // seconds from the reference time (START)
  simulator::Vec3 position, velocity;
};

struct TimedQuaternion {
  double t;
  simulator::Quaternion q;
};

struct FootprintPoint {
  double lon, lat, row, col;
};

struct DocumentValues {
  std::string profile;
  double referenceSecondsOfDay = 0.0;  // START
  double linePeriod = 0.0;             // seconds
  int rows = 0, cols = 0;
  std::vector<TimedPoint> ephemeris;
  bool polynomialAttitudes = false;
  double offset = 0.0, scale = 1.0;
  std::array<std::vector<double>, 4> coefficients;
  std::vector<TimedQuaternion> quaternions;
  simulator::LookAngles productLookAngles;  // re-based to product columns from 0
  simulator::LookAngles writtenLookAngles;  // as written
  std::vector<FootprintPoint> vertices;     // the four vertices, then the centre
  // Processing_Information/.../Geometric_Settings/ATMOSPHERIC_REFRACTION_SETTING is true: the
  // document's ground points are where the refracted rays land.
  bool refraction = false;
};

// Parses the document; fails the current test (and returns what it has) when a path is missing.
DocumentValues ReadDocumentValues(const std::string& xml);

// Lagrange interpolation over the 8 samples around t.
simulator::Vec3 InterpolatedPosition(const DocumentValues& d, double t);
// The attitude at t: the polynomials on seconds of the day, or the interpolated list; normalised.
simulator::Quaternion DocumentAttitude(const DocumentValues& d, double t);
// Earth-fixed point where pixel (row, col), both from 1, meets the given geodetic height,
// computed from the document's values alone: line of sight (tan psi_y, -tan psi_x, 1) in the
// satellite frame that the attitude quaternion turns into the Earth-fixed one; refracted
// (RefractedPoint) when the document says its products were made with refraction.
simulator::Vec3 DocumentGroundPoint(const DocumentValues& d, const simulator::LookAngles& look, double row, double col,
                                    double height);
// In: where a straight line of sight from `satellite` meets the geodetic height `height`. Out: the
// point refraction puts there instead, written out here apart from the simulator's code: moved by
// N0 H exp(-h / H) tan(z) / cos^2(z) (N0 = 2.77e-4, H = 8000 m, z the zenith angle of the line at
// the point) along the ground toward the satellite's nadir, at the same height.
simulator::Vec3 RefractedPoint(simulator::Vec3 satellite, simulator::Vec3 straight, double height);

}  // namespace simulator_test

#endif  // PLEIADES_TESTS_SIMULATOR_DOCUMENT_VALUES_H
