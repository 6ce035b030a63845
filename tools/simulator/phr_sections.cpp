// PHR products: line period in milliseconds without a unit, instrument in metres without units,
// cubic quaternion polynomials, look angles over the detector column with the swath range that
// the product was cut from.
#include "tools/simulator/attitude_polynomials.h"
#include "tools/simulator/number_text.h"
#include "tools/simulator/sensor_sections.h"
#include "tools/simulator/xml_building.h"

namespace simulator {

// The style is built on the first call and lives until the program ends, so callers may keep the
// reference. Its values are matched to the fields of SensorStyle by position, so reordering those
// fields means reordering this list and the one in PneoStyle.
const SensorStyle& PhrStyle() {
  static const SensorStyle style{"PHR_SENSOR", "PHR",  "1A", "P", "Bounding_Polygon",
                                 false,        false,  7,    3,   {"Top Center", "Center", "Bottom Center"},
                                 false,        nullptr};
  return style;
}

void AddPhrLinePeriod(pugi::xml_node timeStamp, const Scene& scene) {
  // The configuration holds seconds: 0.0001 s is written as 0.1. Rounding to 12 significant digits
  // removes the binary noise that the multiplication can add in the last places.
  AddText(timeStamp, "LINE_PERIOD", SignificantText(scene.config.linePeriod * 1e3, 12));
}

void AddPhrAttitudes(pugi::xml_node attitudes, const Scene& scene) {
  constexpr int kDegree = 3;
  // The degree goes with the 10 s limit on PHR scenes in main.cpp; a longer scene would need
  // another degree or a looser accuracy.
  const AttitudePolynomials p = FitAttitudePolynomials(scene, kDegree);
  AddText(attitudes, "ATTITUDES_USED", "ACCURATE");
  pugi::xml_node polynomials = AddElement(attitudes, "Polynomial_Quaternions");
  AddText(polynomials, "OFFSET", ShortestText(p.offset));
  AddText(polynomials, "SCALE", ShortestText(p.scale));
  // The position in this list is also the index into p.coefficients, so the names must stay in the
  // order of the quaternion's components, scalar part first.
  const char* names[4] = {"Q0", "Q1", "Q2", "Q3"};
  for (int c = 0; c < 4; ++c) {
    pugi::xml_node component = AddElement(polynomials, names[c]);
    AddText(component, "DEGREE", std::to_string(p.degree));
    std::string coefficients;
    // A space is put before each value but the first, so the list has none at either end. The
    // shortest exact text lets a reader recover the same doubles.
    for (double value : p.coefficients[c]) coefficients += (coefficients.empty() ? "" : " ") + ShortestText(value);
    AddText(component, "COEFFICIENTS", coefficients);
  }
}

void AddPhrInstrument(pugi::xml_node instrument, const Scene& scene) {
  AddText(instrument, "FOCAL_LENGTH", SignificantText(scene.config.focalLength, 12));
  // One detector size serves both directions, so the simulated detector elements are square.
  AddText(instrument, "DETECTOR_SIZE_COL", SignificantText(scene.config.detectorSize, 12));
  AddText(instrument, "DETECTOR_SIZE_ROW", SignificantText(scene.config.detectorSize, 12));
}

void AddPhrLookAngles(pugi::xml_node instrumentCalibration, const Scene& scene) {
  const SceneConfig& c = scene.config;
  pugi::xml_node swath = AddElement(instrumentCalibration, "Swath_Range");
  AddText(swath, "FIRST_COL", std::to_string(c.firstDetectorColumn));
  // Both ends are inclusive, hence the - 1: 1000 columns from detector column 501 give 501 to
  // 1500.
  AddText(swath, "LAST_COL", std::to_string(c.firstDetectorColumn + c.columns - 1));
  // Like the ground segment, a coefficient that is zero is left out.
  pugi::xml_node look = AddElement(instrumentCalibration, "Polynomial_Look_Angles");
  // These angles run over the detector's columns, not the product's, so a reader needs the swath
  // range above to place a product column on them.
  const LookAngles& d = c.detectorLookAngles;
  const std::pair<const char*, double> terms[4] = {
      {"XLOS_0", d.x0}, {"XLOS_1", d.x1}, {"YLOS_0", d.y0}, {"YLOS_1", d.y1}};
  for (const auto& [name, value] : terms)
    if (value != 0.0) AddText(look, name, ShortestText(value));
  pugi::xml_node biases = AddElement(instrumentCalibration, "Instrument_Biases");
  for (const char* name : {"YAW", "PITCH", "ROLL"}) AddText(biases, name, "0.0");
}

}  // namespace simulator
