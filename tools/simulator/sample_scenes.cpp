#include "tools/simulator/sample_scenes.h"

namespace simulator {

SceneConfig SamplePhrConfig() {
  SceneConfig c;
  c.sensor = Sensor::Phr;
  c.name = "PHR1A_P_202406151024501_SEN_SIM";
  c.start = *ParseCivilTime("2024-06-15T10:24:50.125");
  c.rows = 12000;
  c.columns = 10000;
  c.linePeriod = 73.5e-6;
  // A product cut from the 40000-column swath, starting at detector column 15001.
  c.firstDetectorColumn = 15001;
  c.detectorLookAngles = {-0.0142, 7.1e-07, 6e-05, 0.0};
  c.orbitAltitude = 694000.0;
  // Over southern France near 10:30 mean local solar time, as a descending node at 10:30 gives.
  c.subSatelliteLatDeg = 43.4;
  c.subSatelliteLonDeg = 1.4;
  c.rollDeg = 8.0;
  c.pitchDeg = 3.0;
  c.groundHeight = 150.0;
  c.ephemerisStep = 30.0;
  c.focalLength = 12.9;
  c.detectorSize = 13e-6;
  return c;
}

SceneConfig SamplePneoConfig() {
  SceneConfig c;
  c.sensor = Sensor::Pneo;
  c.name = "PNEO3_P_202309201048002_SEN_SIM";
  c.start = *ParseCivilTime("2023-09-20T10:48:00.250");
  c.rows = 14000;
  c.columns = 12000;
  c.linePeriod = 43.6e-6;
  // PNEO documents give the look angles over the product columns: product and detector columns
  // coincide here, centred on the boresight.
  c.firstDetectorColumn = 1;
  c.detectorLookAngles = {-0.00288, 4.8e-07, -4e-05, 2e-10};
  c.orbitAltitude = 620000.0;
  // Over Brittany near 10:30 mean local solar time.
  c.subSatelliteLatDeg = 48.2;
  c.subSatelliteLonDeg = -3.2;
  c.rollDeg = -10.0;
  c.pitchDeg = 4.0;
  c.groundHeight = 50.0;
  c.ephemerisStep = 1.0;
  c.quaternionCount = 32;
  c.focalLength = 25.2;
  c.detectorSize = 12e-6;
  // PNEO products and their RPC models are made with atmospheric refraction, and say so.
  c.refraction = true;
  return c;
}

SceneConfig FullSwathHighLatitudePhrConfig() {
  SceneConfig c = SamplePhrConfig();
  c.firstDetectorColumn = 1;
  c.columns = 40000;
  c.rollDeg = -20.0;
  c.pitchDeg = -8.0;
  c.subSatelliteLatDeg = 74.0;
  c.groundHeight = -30.0;
  return c;
}

}  // namespace simulator
