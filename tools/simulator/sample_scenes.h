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

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_SAMPLE_SCENES_H
