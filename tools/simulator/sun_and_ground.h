// Where the sun stands over a ground point of the scene, and how far apart neighbouring pixels lie
// on the ground there: the Solar_Incidences and Ground_Sample_Distance of the documents' Use_Area.
#ifndef PLEIADES_SIMULATOR_SUN_AND_GROUND_H
#define PLEIADES_SIMULATOR_SUN_AND_GROUND_H

#include "tools/simulator/scene.h"

namespace simulator {

struct SunAngles {
  double azimuth = 0.0;    // degrees clockwise from north, 0 to 360
  double elevation = 0.0;  // degrees above the horizon
};

// The sun seen from a point at UTC `seconds` after `origin`: the low-precision solar coordinates
// of the Astronomical Almanac (about 0.01 degree over 1950-2050) and the mean sidereal time,
// without refraction.
SunAngles SunAnglesAt(const CivilTime& origin, double seconds, double lonDeg, double latDeg);

struct GroundSampleDistance {
  double alongTrack = 0.0, acrossTrack = 0.0;  // metres
};

// The ground distance between the two pixels either side of pixel (row, column) (counted from 1),
// along its line and along its column, divided by two: one pixel's extent on the ground there.
GroundSampleDistance GroundSampleDistanceOfPixel(const Scene& scene, double row, double column);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_SUN_AND_GROUND_H
