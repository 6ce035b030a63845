// The configurations of the sample scenes the project ships: what `pleiades-simulate --sensor
// phr` and `--sensor pneo` write when given no other option.
#ifndef PLEIADES_SIMULATOR_SAMPLE_SCENES_H
#define PLEIADES_SIMULATOR_SAMPLE_SCENES_H

#include "tools/simulator/scene.h"

namespace simulator {

// A PHR panchromatic scene cropped from the swath (FIRST_COL > 1), roll 8 deg, pitch 3 deg.
SceneConfig SamplePhrConfig();
// A PNEO panchromatic scene with a 32-entry quaternion list, roll -10 deg, pitch 4 deg.
SceneConfig SamplePneoConfig();
// The PHR sample widened to the whole 40000-column swath and moved to 74 deg N, looking back and to
// the other side (roll -20 deg, pitch -8 deg), over ground below the ellipsoid: what the tests ask of
// a scene far from the samples.
SceneConfig FullSwathHighLatitudePhrConfig();

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_SAMPLE_SCENES_H
