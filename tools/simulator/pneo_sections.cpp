// PNEO products: line period in microseconds, focal length in metres and detector size in
// micrometres with their units, a list of quaternions with their times, and per-band look angles
// already over the product columns.
#include "tools/simulator/number_text.h"
#include "tools/simulator/sensor_sections.h"
#include "tools/simulator/xml_building.h"

namespace simulator {

// The values follow the same field order as in PhrStyle; the last one is a unit here and a null
// pointer there.
const SensorStyle& PneoStyle() {
  static const SensorStyle style{"PNEO_SENSOR", "PNEO", "3", "PAN", "Bounding_Box",
                                 true,          true,   6,   6,     {"TopCenter", "Center", "BottomCenter"},
                                 true,          "deg"};
  return style;
}

void AddPneoLinePeriod(pugi::xml_node timeStamp, const Scene& scene) {
  // Seconds become microseconds: 0.0001 s is written as 100, with the unit as an attribute beside
  // it.
  AddText(timeStamp, "LINE_PERIOD", SignificantText(scene.config.linePeriod * 1e6, 15), "microsecond");
}

void AddPneoAttitudes(pugi::xml_node attitudes, const Scene& scene) {
  AddText(attitudes, "ATTITUDES_USED", "CORRECTED");
  pugi::xml_node list = AddElement(attitudes, "Quaternion_List");
  // The list's times are whole microseconds, so the six decimals written in TIME below can hold
  // them without rounding an entry to a different instant.
  for (int64_t micros : QuaternionListTimes(scene)) {
    const double t = static_cast<double>(micros) * 1e-6;
    // The attitude is evaluated at the same t that is written as the entry's time. Shifting one
    // without the other would turn the lines of sight by the satellite's motion in between.
    const Quaternion q = AttitudeQuaternionAt(scene, t);
    pugi::xml_node entry = AddElement(list, "Quaternion");
    AddText(entry, "Q_STATUS", "NOMINAL");
    // The components are written as the shortest exact text, so a reader gets back the doubles
    // that the scene model computed.
    AddText(entry, "Q0", ShortestText(q.q0));
    AddText(entry, "Q1", ShortestText(q.q1));
    AddText(entry, "Q2", ShortestText(q.q2));
    AddText(entry, "Q3", ShortestText(q.q3));
    AddText(entry, "TIME", FormatDimapTime(scene.config.start, t, 6));
  }
}

void AddPneoInstrument(pugi::xml_node instrument, const Scene& scene) {
  AddText(instrument, "FOCAL_LENGTH", SignificantText(scene.config.focalLength, 12), "m");
  // Metres become micrometres: 0.00001 m is written as 10. The one text is used for both
  // directions, as the detector elements are square.
  const std::string size = SignificantText(scene.config.detectorSize * 1e6, 12);
  AddText(instrument, "DETECTOR_SIZE_COL", size, "micrometer");
  AddText(instrument, "DETECTOR_SIZE_ROW", size, "micrometer");
}

void AddPneoLookAngles(pugi::xml_node instrumentCalibration, const Scene& scene) {
  // The angles are taken over the product's columns, so no swath range is written, unlike in
  // AddPhrLookAngles.
  const LookAngles look = ProductLookAngles(scene.config);
  pugi::xml_node band = AddElement(AddElement(instrumentCalibration, "Band_Calibration_List"), "Band_Calibration");
  AddText(band, "BAND_ID", "P");
  pugi::xml_node polynomial = AddElement(band, "Polynomial_Look_Angles");
  // All four coefficients are written, even those that are zero, whereas the PHR section leaves
  // zeros out.
  AddText(polynomial, "XLOS_0", ShortestText(look.x0));
  AddText(polynomial, "XLOS_1", ShortestText(look.x1));
  AddText(polynomial, "YLOS_0", ShortestText(look.y0));
  AddText(polynomial, "YLOS_1", ShortestText(look.y1));
}

}  // namespace simulator
