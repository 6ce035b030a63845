// The physical sensor model of a generic-parameters record: image to ground and ground to image.
//
// Pixel convention: row and col are the record's own pixel numbers, 0-based, with (0, 0) at the
// CENTRE of the first pixel of the first line; a pixel covers -0.5 .. +0.5 around its number. (A
// document's ROW/COL are these plus its pixel origin: 1 for Pleiades.) Heights are metres above the
// WGS84 ellipsoid, longitudes and latitudes geodetic degrees on WGS84, positions Earth-fixed metres.
//
// What the record says and how it is read back:
// - the time of row r is r x linePeriod, in the base of the samples' relTime;
// - position and velocity are the 8-sample Lagrange interpolation of the samples at that time;
// - the attitude matrix of each sample is rebuilt from its three angles (geometry/rotation.h), turned
//   into a quaternion, the quaternions sign-aligned along the samples, interpolated over the same
//   8-sample window and normalised;
// - the look angles of column c: with x = T[0] c + T[2] (T = pixelToFocalPlane, f = focalLength,
//   L = lookAngleCoeffs), tan psi_x = (x - (L[1] + L[2] x)) / f and tan psi_y = (L[4] + L[5] x) / f;
// - the line of sight in the satellite frame is the unit vector of (tan psi_y, -tan psi_x, 1); the
//   attitude matrix turns it into the Earth-fixed frame, where it meets the raised ellipsoid.
//
// Atmospheric refraction, applied only when the model's `refraction` is set (by the caller, where
// the scene's document says its products were made with it): the air bends a ray toward the
// vertical, so the ground it reaches lies nearer the satellite's nadir than the straight line of
// sight's point. In a plane-parallel atmosphere of refractivity N(h) = N0 exp(-h / H), N0 = 2.77e-4,
// H = 8000 m, a ray reaching height h (metres above the ellipsoid) at zenith angle theta (the angle
// between the line of sight and the ellipsoid's normal there) lands
//     d = sin(theta) / cos^3(theta) x N0 H exp(-h / H)
// metres from the straight line's point at that height (about 1 m at 22 degrees, at sea level).
// Image to ground takes the straight line's point at height h and moves it by d on the ground,
// along the horizontal (the tangent plane there) toward the satellite's nadir, keeping height h;
// ground to image inverts that, to 1e-6 pixel. It is a correction with no free parameter.
#ifndef PLEIADES_HOST_GEOMETRY_SENSOR_MODEL_H
#define PLEIADES_HOST_GEOMETRY_SENSOR_MODEL_H

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/geometry/ellipsoid.h"
#include "host/geometry/geometry_error.h"
#include "host/geometry/rotation.h"
#include "platform/generic_parameters_library.h"

namespace geometry {

// One sample of the record, read back: its time, position, velocity and attitude quaternion.
struct ModelSample {
  double time;
  // Position x, y, z; the attitude quaternion q0..q3, sign-aligned with the sample before it;
  // velocity x, y, z: the ten values interpolated, in one row.
  std::array<double, 10> values;
};

// Everything the model needs of a record, copied out of it.
struct SensorModel {
  int32_t rows = 0, columns = 0;
  double linePeriod = 0.0;
  std::vector<ModelSample> samples;
  // tan psi_x = lookX0 + lookX1 c and tan psi_y = lookY0 + lookY1 c, the look angles at column c.
  double lookX0 = 0.0, lookX1 = 0.0, lookY0 = 0.0, lookY1 = 0.0;
  // The reciprocals of the Lagrange denominators of every 8-sample window, by its first sample.
  std::vector<std::array<double, 8>> windowWeights;
  // The first sample's time and the mean step between samples: the first guess of the nearest one.
  double firstTime = 0.0, sampleStep = 0.0;
  // Ground to image starts from a quadratic fit of row and col over lon, lat and height around the
  // scene (guessCentre: lon, lat, height; guessScale: degrees, degrees, metres), and from the
  // misclosures' change along one row at the scene's centre.
  std::array<double, 3> guessCentre{}, guessScale{};
  std::array<double, 10> guessRow{}, guessCol{};
  double alongRow0 = 0.0, alongRow1 = 0.0;
  // Whether image to ground and ground to image apply atmospheric refraction (above). The record
  // does not say: MakeSensorModel leaves it off, and the caller sets it from the document.
  bool refraction = false;
  // The rows (as row above, 0-based) whose times the scene's ephemeris and attitude lists cover,
  // with the margin the caller allows: beyond them the record's samples are Lagrange extrapolations
  // of the lists, which run away within a few of their steps. The record does not say:
  // MakeSensorModel leaves them unset (every row of the samples is taken), and the caller sets them
  // from the scene's tree. Image to ground, ground to image and StateAtRow refuse a row beyond them.
  struct CoveredRows {
    double first = 0.0, last = 0.0;
    // How a refusal names rows: the model's plus shownOrigin (the document's pixel origin); and the
    // covered rows in words ("the rows the scene's ... lists cover (-33 to 767, ...)").
    int32_t shownOrigin = 0;
    std::string shown;
  };
  std::optional<CoveredRows> coveredRows;
};

// The constants of atmospheric refraction (above): the air's refractivity at height 0 and the
// height over which it falls by a factor e.
inline constexpr double kRefractivityAtHeightZero = 2.77e-4;
inline constexpr double kRefractivityScaleHeight = 8000.0;  // metres

// In: the zenith angle (radians, 0 up to below pi / 2) at which a ray reaches the ground, the
// ground's height (metres above the ellipsoid). Result: how far (metres) refraction moves the ray's
// ground point from the straight line's, toward the nadir.
double RefractionDisplacement(double zenith, double height) noexcept;

// In: a record as the plug-in makes it. Out: its model. Throws GeometryError when the record cannot
// make one: fewer than 8 samples, times that do not increase, a value that is not finite, a line
// period or camera that is not positive, or an attitude whose angles do not fix it (|cos angle2|
// below 1e-3).
SensorModel MakeSensorModel(const GenericParameters& record);

// The satellite at one row's time.
struct SatelliteState {
  double time;                 // seconds, the base of the samples
  Vector3 position, velocity;  // Earth-fixed
  Matrix3 attitude;            // satellite frame to Earth-fixed frame
};

// In: a model, a row (any real number whose time lies within the samples). Out: the interpolated state.
// Throws GeometryError when the time lies outside the samples, or the row beyond the model's covered
// rows.
SatelliteState StateAtRow(const SensorModel& model, double row);

// In: a model, a column. Out: the unit line of sight of that column in the satellite frame.
Vector3 SatelliteLineOfSight(const SensorModel& model, double col) noexcept;

// Image to ground for one point.
struct GroundLocation {
  double lon, lat, height;  // degrees, metres above the ellipsoid
  Vector3 ground;           // Earth-fixed point
  Vector3 satellite;        // Earth-fixed satellite position at the row's time
  Vector3 lineOfSight;      // Earth-fixed unit line of sight, from the satellite to the ground; with
                            // refraction, the straight line's (ground lies d from it, above)
};

// In: a model, a 0-based row and col inside the image (-0.5 .. rows - 0.5, -0.5 .. columns - 0.5),
// a height above the ellipsoid; margin, how far (pixels) beyond the image's edges a point is still
// taken (a refined model's pixel may lie there). Out: the ground point seen there at that height,
// refracted when the model says so. Throws GeometryError for a point outside the image (and its
// margin), a row outside the samples or beyond the model's covered rows ("row 20000 lies beyond the
// rows ...: the record's samples there are extrapolated"), or a line of sight that misses the raised
// ellipsoid.
GroundLocation ImageToGround(const SensorModel& model, double row, double col, double height, double margin = 0.0);

// Ground to image for one point.
struct ImageLocation {
  double row, col;    // 0-based, pixel centres on whole numbers
  int iterations;     // Newton steps taken (with refraction, over all its rounds)
  double misclosure;  // the size of the last Newton correction, in pixels
};

// In: a model, lon, lat (degrees), height above the ellipsoid; margin, how far (pixels) beyond the
// image's edges an answer is still taken. Out: the image point that sees it (through the air, when
// the model applies refraction), to 1e-6 pixel. Throws GeometryError when no line of the scene sees
// the point: the row or column that would see it lies outside the image (and its margin), it lies
// behind the satellite, or the iteration does not settle; and when the row that sees it lies beyond
// the model's covered rows, as ImageToGround does.
ImageLocation GroundToImage(const SensorModel& model, double lon, double lat, double height, double margin = 0.0);

// One point of a batch: its answer, or why there is none.
struct BatchGround {
  double lon, lat;
  bool ok;
};

// In: a model, points as (row, col) pairs, one height for all. Out: lon/lat of each, as ImageToGround
// gives them, ok false for a point it would refuse. Rows repeated in a run of points share one interpolated state.
std::vector<BatchGround> ImageToGroundBatch(const SensorModel& model, std::span<const std::array<double, 2>> points,
                                            double height);

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_SENSOR_MODEL_H
