// Viewing and incidence angles of a pixel, in degrees, as the documents' Use_Area gives them.
#ifndef PLEIADES_SIMULATOR_VIEWING_ANGLES_H
#define PLEIADES_SIMULATOR_VIEWING_ANGLES_H

#include "tools/simulator/scene.h"

namespace simulator {

struct ViewingAngles {
  double acrossTrack = 0.0;  // line of sight from nadir in the orbital frame, toward the left (+)
  double alongTrack = 0.0;   // the same, toward the flight direction (+)
  double viewing = 0.0;      // line of sight from nadir
  double incidence = 0.0;    // line of sight from the ellipsoid normal at the ground point
};

// Angles of pixel (row, column), both counted from 1.
ViewingAngles ViewingAnglesOfPixel(const Scene& scene, double row, double column);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_VIEWING_ANGLES_H
