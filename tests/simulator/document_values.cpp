/*
 * Turns the XML of a delivery's document into numbers and computes ground points from them, so
 * that a test can set its own reading of the geometry beside other results. ReadDocumentValues
 * parses the text into a DocumentValues, with times as seconds from the document's START.
 * DocumentGroundPoint then takes a row and column through time, attitude, line of sight and
 * satellite position to a point at a given height. A missing element or bad number is recorded as
 * a non-fatal test failure and reading goes on, mostly with NaN.
 */
#include "tests/simulator/document_values.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "tools/simulator/civil_time.h"
#include "tools/simulator/wgs84.h"

namespace simulator_test {
namespace {

using simulator::Quaternion;
using simulator::Vec3;

// from_chars skips no blanks, so leading spaces are removed first. Text after a valid number is
// ignored.
double Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Stays NaN when the conversion fails, so a bad number spoils what is computed from it instead
  // of passing as zero.
  double value = NAN;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ec, std::errc()) << "not a number: " << text;
  return value;
}

std::vector<double> Numbers(const char* text) {
  std::vector<double> values;
  std::istringstream words(text);
  for (std::string word; words >> word;) values.push_back(Number(word));
  return values;
}

// Returns a null node when the path is missing. pugixml lets a null node be read as empty text, so
// callers need no check of their own.
pugi::xml_node Required(pugi::xml_node node, const char* path) {
  const pugi::xml_node found = node.first_element_by_path(path);
  EXPECT_TRUE(found) << "missing " << path;
  return found;
}

double NumberAt(pugi::xml_node node, const char* path) { return Number(Required(node, path).child_value()); }

// A "YYYY-MM-DDThh:mm:ss.fff...Z" time as whole days from the epoch and seconds of that day,
// kept apart so that differences keep their microseconds.
struct DayAndSeconds {
  int64_t days;
  double seconds;
};

DayAndSeconds ParseTime(std::string_view text) {
  // Reads fixed positions, so each part must have its full width: "01" for the hour, not "1". A
  // field without digits gives 0.
  const auto field = [&](size_t pos, size_t width) {
    int value = 0;
    std::from_chars(text.data() + pos, text.data() + pos + width, value);
    return value;
  };
  // The seconds run from position 17 to the Z, fraction included: T01:02:03.5Z gives 3600 + 120 +
  // 3.5 = 3723.5.
  return {simulator::DaysFromCivil(field(0, 4), field(5, 2), field(8, 2)),
          field(11, 2) * 3600.0 + field(14, 2) * 60.0 + Number(text.substr(17, text.find('Z') - 17))};
}

// Seconds from `origin` to the time of `text`.
double SecondsFrom(const DayAndSeconds& origin, const char* text) {
  const DayAndSeconds t = ParseTime(text);
  // Works across midnight: from 86399.5 s to 0.5 s of the next day is 86400 - 86399 = 1 s.
  return static_cast<double>(t.days - origin.days) * 86400.0 + (t.seconds - origin.seconds);
}

double InSeconds(pugi::xml_node node) {
  const std::string_view unit = node.attribute("unit").value();
  const double value = Number(node.child_value());
  if (unit.empty() || unit == "ms") return value * 1e-3;  // PHR writes milliseconds, no unit
  if (unit == "microsecond") return value * 1e-6;
  ADD_FAILURE() << "unexpected line period unit " << unit;
  return NAN;
}

// Lagrange interpolation of f over the 8 (or fewer) samples nearest to t.
template <typename Sample, typename Value>
Value Lagrange(const std::vector<Sample>& samples, double t, Value (*value)(const Sample&)) {
  // Without samples the loops do nothing and the result is a zero value.
  const size_t n = samples.size(), m = n < 8 ? n : 8;
  size_t nearest = 0;
  for (size_t i = 1; i < n; ++i)
    if (std::fabs(samples[i].t - t) < std::fabs(samples[nearest].t - t)) nearest = i;
  // Centres the window on the nearest sample, then shifts it to stay within the list. With 20
  // samples and m = 8, nearest 10 takes 6 to 13, nearest 2 takes 0 to 7, and nearest 18 takes 12
  // to 19.
  size_t start = nearest >= m / 2 ? nearest - m / 2 : 0;
  if (start > n - m) start = n - m;
  Value result{};
  for (size_t i = start; i < start + m; ++i) {
    // The weight is 1 at sample i's own time and 0 at the others', so the curve passes through the
    // samples. Two equal times in the window would divide by zero.
    double weight = 1.0;
    for (size_t j = start; j < start + m; ++j)
      if (j != i) weight *= (t - samples[j].t) / (samples[i].t - samples[j].t);
    result = result + weight * value(samples[i]);
  }
  return result;
}

Vec3 PositionOf(const TimedPoint& p) { return p.position; }

// Bare components with the sum and scaling Lagrange needs. They are interpolated one by one, so
// neighbouring quaternions must not flip sign, and the result is not of unit length.
struct Q4 {
  double v[4] = {};
};
Q4 operator+(Q4 a, Q4 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
Q4 operator*(double s, Q4 a) { return {{s * a.v[0], s * a.v[1], s * a.v[2], s * a.v[3]}}; }
Q4 ComponentsOf(const TimedQuaternion& q) { return {{q.q.q0, q.q.q1, q.q.q2, q.q.q3}}; }

// A coefficient the document leaves out counts as 0.
simulator::LookAngles LookAnglesAt(pugi::xml_node polynomial) {
  const auto coefficient = [&](const char* name) {
    const pugi::xml_node node = polynomial.child(name);
    return node ? Number(node.child_value()) : 0.0;
  };
  return {coefficient("XLOS_0"), coefficient("XLOS_1"), coefficient("YLOS_0"), coefficient("YLOS_1")};
}

}  // namespace

DocumentValues ReadDocumentValues(const std::string& xml) {
  DocumentValues d;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
  EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
  const pugi::xml_node root = document.child("Dimap_Document");
  d.profile = Required(root, "Metadata_Identification/METADATA_PROFILE").child_value();
  d.rows = static_cast<int>(NumberAt(root, "Raster_Data/Raster_Dimensions/NROWS"));
  d.cols = static_cast<int>(NumberAt(root, "Raster_Data/Raster_Dimensions/NCOLS"));
  const pugi::xml_node extent = Required(root, "Dataset_Content/Dataset_Extent");
  for (pugi::xml_node v = extent.child("Vertex"); v; v = v.next_sibling("Vertex"))
    d.vertices.push_back({NumberAt(v, "LON"), NumberAt(v, "LAT"), NumberAt(v, "ROW"), NumberAt(v, "COL")});
  const pugi::xml_node center = Required(extent, "Center");
  // The centre goes in last, after the corner vertices.
  d.vertices.push_back(
      {NumberAt(center, "LON"), NumberAt(center, "LAT"), NumberAt(center, "ROW"), NumberAt(center, "COL")});

  // Optional, unlike the values read through Required: a missing setting means no refraction.
  d.refraction =
      std::string_view(root.first_element_by_path("Processing_Information/Product_Settings/Geometric_Settings/"
                                                  "ATMOSPHERIC_REFRACTION_SETTING")
                           .child_value()) == "true";

  const pugi::xml_node model = Required(root, "Geometric_Data/Refined_Model");
  const DayAndSeconds start = ParseTime(Required(model, "Time/Time_Range/START").child_value());
  // Kept because the attitude polynomials run on seconds of the day, not on seconds from START.
  d.referenceSecondsOfDay = start.seconds;
  d.linePeriod = InSeconds(Required(model, "Time/Time_Stamp/LINE_PERIOD"));

  const pugi::xml_node points = Required(model, "Ephemeris/Point_List");
  for (pugi::xml_node p = points.child("Point"); p; p = p.next_sibling("Point")) {
    const auto position = Numbers(Required(p, "LOCATION_XYZ").child_value());
    const auto velocity = Numbers(Required(p, "VELOCITY_XYZ").child_value());
    EXPECT_EQ(position.size(), 3u);
    EXPECT_EQ(velocity.size(), 3u);
    d.ephemeris.push_back({SecondsFrom(start, Required(p, "TIME").child_value()),
                           {position[0], position[1], position[2]},
                           {velocity[0], velocity[1], velocity[2]}});
  }

  const pugi::xml_node attitudes = Required(model, "Attitudes");
  if (const pugi::xml_node poly = attitudes.child("Polynomial_Quaternions")) {
    d.polynomialAttitudes = true;
    d.offset = NumberAt(poly, "OFFSET");
    d.scale = NumberAt(poly, "SCALE");
    const char* names[4] = {"Q0/COEFFICIENTS", "Q1/COEFFICIENTS", "Q2/COEFFICIENTS", "Q3/COEFFICIENTS"};
    for (int c = 0; c < 4; ++c) d.coefficients[c] = Numbers(Required(poly, names[c]).child_value());
  } else {
    const pugi::xml_node list = Required(attitudes, "Quaternion_List");
    for (pugi::xml_node q = list.child("Quaternion"); q; q = q.next_sibling("Quaternion"))
      d.quaternions.push_back({SecondsFrom(start, Required(q, "TIME").child_value()),
                               {NumberAt(q, "Q0"), NumberAt(q, "Q1"), NumberAt(q, "Q2"), NumberAt(q, "Q3")}});
  }

  const pugi::xml_node calibration = Required(model, "Geometric_Calibration/Instrument_Calibration");
  if (d.profile == "PHR_SENSOR") {
    d.writtenLookAngles = LookAnglesAt(Required(calibration, "Polynomial_Look_Angles"));
    // The written angles count columns from the instrument's first, the product's from FIRST_COL.
    // With FIRST_COL 101, base is 100 and the product's first column looks along x0 + 100 * x1.
    const double base = NumberAt(calibration, "Swath_Range/FIRST_COL") - 1.0;
    const simulator::LookAngles& w = d.writtenLookAngles;
    d.productLookAngles = {w.x0 + w.x1 * base, w.x1, w.y0 + w.y1 * base, w.y1};
  } else {
    d.writtenLookAngles =
        LookAnglesAt(Required(calibration, "Band_Calibration_List/Band_Calibration/Polynomial_Look_Angles"));
    d.productLookAngles = d.writtenLookAngles;
  }
  return d;
}

Vec3 InterpolatedPosition(const DocumentValues& d, double t) {
  return Lagrange<TimedPoint, Vec3>(d.ephemeris, t, PositionOf);
}

Quaternion DocumentAttitude(const DocumentValues& d, double t) {
  Q4 q;
  if (d.polynomialAttitudes) {
    // Back to seconds of the day, then normalized: t = 2, reference 36000, offset 36001 and scale
    // 2 give u = 0.5.
    const double u = (t + d.referenceSecondsOfDay - d.offset) / d.scale;
    // Horner's scheme from the highest power down, the constant being first in the list: 1, 2, 3
    // at u = 0.5 go 3, 3.5, 2.75.
    for (int c = 0; c < 4; ++c)
      for (size_t k = d.coefficients[c].size(); k-- > 0;) q.v[c] = q.v[c] * u + d.coefficients[c][k];
  } else {
    q = Lagrange<TimedQuaternion, Q4>(d.quaternions, t, ComponentsOf);
  }
  // Neither the polynomials nor the interpolation keep unit length, so it is restored here.
  const double n = std::sqrt(q.v[0] * q.v[0] + q.v[1] * q.v[1] + q.v[2] * q.v[2] + q.v[3] * q.v[3]);
  return {q.v[0] / n, q.v[1] / n, q.v[2] / n, q.v[3] / n};
}

// The caller chooses the look angles, and col must be counted as they count it: from the product's
// first column for productLookAngles.
Vec3 DocumentGroundPoint(const DocumentValues& d, const simulator::LookAngles& look, double row, double col,
                         double height) {
  // Row 1 is at START; with a period of 0.0001 s, row 1001 is 0.1 s later.
  const double t = (row - 1.0) * d.linePeriod;
  const double k = col - 1.0;
  // The ground segment's convention, written out here rather than taken from the simulator: in
  // the satellite frame the line of sight is (tan psi_y, -tan psi_x, 1).
  const double tanX = look.x0 + look.x1 * k, tanY = look.y0 + look.y1 * k;
  const Vec3 los = simulator::Apply(simulator::RotationFromQuaternion(DocumentAttitude(d, t)), {tanY, -tanX, 1.0});
  const Vec3 satellite = InterpolatedPosition(d, t);
  const auto ground = simulator::IntersectAtHeight(satellite, los, height);
  EXPECT_TRUE(ground.has_value()) << "line of sight of row " << row << ", col " << col << " misses";
  if (!ground) return Vec3{};
  return d.refraction ? RefractedPoint(satellite, *ground, height) : *ground;
}

// Moves the straight-line point along the ground toward the nadir, by more the more oblique the
// view and the lower the ground.
Vec3 RefractedPoint(Vec3 satellite, Vec3 straight, double height) {
  const simulator::Geodetic g = simulator::GeodeticFromEarthFixed(straight);
  const Vec3 up = simulator::EllipsoidNormal(g.lonDeg, g.latDeg);
  // Toward the satellite, then its part along the ground: the way to the nadir.
  const Vec3 back = simulator::Normalized(satellite - straight);
  const double zenith = std::acos(simulator::Dot(back, up));
  const Vec3 toNadir = back - simulator::Dot(back, up) * up;
  // Looking straight down there is no direction to normalize, and no shift either.
  if (simulator::Norm(toNadir) == 0.0) return straight;
  // At height 0 and a zenith angle of 30 degrees: 2.216 * 0.577 / 0.75, about 1.7 m.
  const double shift =
      2.77e-4 * 8000.0 * std::exp(-height / 8000.0) * std::tan(zenith) / (std::cos(zenith) * std::cos(zenith));
  const simulator::Geodetic moved =
      simulator::GeodeticFromEarthFixed(straight + shift * simulator::Normalized(toNadir));
  // The shift follows the tangent plane, which leaves the curved surface slightly, so the asked
  // height is set again.
  return simulator::EarthFixedFromGeodetic({moved.lonDeg, moved.latDeg, height});
}

}  // namespace simulator_test
