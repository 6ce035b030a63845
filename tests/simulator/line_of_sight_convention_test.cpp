// The committed samples under the ground segment's line-of-sight convention: each footprint
// vertex is re-located from the document's own values (ephemeris, attitude quaternions, look
// angles) with a line of sight (tan psi_y, -tan psi_x, 1) in the satellite frame, turned into the
// Earth-fixed frame by the matrix of the scalar-first quaternion and met with the WGS84 ellipsoid
// raised by the vertex's height, then moved by refraction where the document says its products were
// made with it (the PNEO sample). Matrix, intersection and refraction are written out here, apart
// from the simulator's code, so that the check does not share its mistakes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "tests/simulator/document_values.h"
#include "tools/simulator/sample_scenes.h"

namespace simulator_test {
namespace {

using simulator::Quaternion;
using simulator::Vec3;

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kDegree = std::numbers::pi / 180.0;

std::string ReadSample(const std::string& sensor, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(PLEIADES_SOURCE_DIR) / "samples" / sensor / (name + ".xml");
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Vec3 Rotate(const Quaternion& q, Vec3 v) {
  const double a = q.q0, b = q.q1, c = q.q2, d = q.q3;
  const double m[3][3] = {{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
                          {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
                          {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}};
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vec3 EarthFixed(double lonDeg, double latDeg, double h) {
  const double lat = latDeg * kDegree, lon = lonDeg * kDegree;
  const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1.0 - kE2) + h) * std::sin(lat)};
}

// Geodetic height of an Earth-fixed point (fixed-point iteration on the latitude).
double HeightOf(Vec3 p) {
  const double rho = std::hypot(p.x, p.y);
  double lat = std::atan2(p.z, rho * (1.0 - kE2)), h = 0.0;
  for (int k = 0; k < 10; ++k) {
    const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
    h = rho / std::cos(lat) - n;
    lat = std::atan2(p.z, rho * (1.0 - kE2 * n / (n + h)));
  }
  return h;
}

// The first point of the ray at geodetic height h: bisection on the distance along the ray
// between the satellite (above h) and the ray's point nearest the Earth's centre (below it).
Vec3 MeetHeight(Vec3 origin, Vec3 direction, double h) {
  const Vec3 u = simulator::Normalized(direction);
  double lo = 0.0, hi = -simulator::Dot(origin, u);
  for (int k = 0; k < 200 && hi - lo > 1e-7; ++k) {
    const double mid = 0.5 * (lo + hi);
    (HeightOf(origin + mid * u) > h ? lo : hi) = mid;
  }
  return origin + (0.5 * (lo + hi)) * u;
}

// Worst distance (m) between the written vertices and their re-location, with the line of sight
// in the satellite frame given by `lineOfSight` from (tan psi_x, tan psi_y).
template <typename LineOfSight>
double WorstVertexMiss(const DocumentValues& d, double height, LineOfSight lineOfSight) {
  double worst = 0.0;
  for (const FootprintPoint& v : d.vertices) {
    const double t = (v.row - 1.0) * d.linePeriod, k = v.col - 1.0;
    const simulator::LookAngles& look = d.productLookAngles;
    const Vec3 los = Rotate(DocumentAttitude(d, t), lineOfSight(look.x0 + look.x1 * k, look.y0 + look.y1 * k));
    const Vec3 satellite = InterpolatedPosition(d, t);
    const Vec3 straight = MeetHeight(satellite, los, height);
    const Vec3 ground = d.refraction ? RefractedPoint(satellite, straight, height) : straight;
    worst = std::fmax(worst, simulator::Norm(ground - EarthFixed(v.lon, v.lat, height)));
  }
  return worst;
}

TEST(SamplesUnderTheGroundSegmentConvention, FootprintVerticesAreReLocatedWithinAMillimetre) {
  const struct {
    const char* sensor;
    simulator::SceneConfig config;
  } samples[] = {{"phr", simulator::SamplePhrConfig()}, {"pneo", simulator::SamplePneoConfig()}};
  for (const auto& s : samples) {
    SCOPED_TRACE(s.sensor);
    const DocumentValues d = ReadDocumentValues(ReadSample(s.sensor, s.config.name));
    ASSERT_EQ(d.vertices.size(), 5u);
    const double height = s.config.groundHeight;  // PNEO vertices also write it as H
    const double real = WorstVertexMiss(d, height, [](double tx, double ty) { return Vec3{ty, -tx, 1.0}; });
    EXPECT_LT(real, 1e-3);
    // The frame turned 90 degrees about the boresight sees other ground: the check is sharp.
    const double turned = WorstVertexMiss(d, height, [](double tx, double ty) { return Vec3{tx, ty, 1.0}; });
    EXPECT_GT(turned, 1000.0);
  }
}

}  // namespace
}  // namespace simulator_test
