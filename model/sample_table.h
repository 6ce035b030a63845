// The sample table of the generic parameters: orbit and attitude at 201 times across the scene.
#ifndef PLEIADES_MODEL_SAMPLE_TABLE_H
#define PLEIADES_MODEL_SAMPLE_TABLE_H

#include <cstdint>

#include "platform/generic_parameters_library.h"
#include "tree/dim_data.h"

namespace pleiades {

inline constexpr int32_t kSampleCount = 201;

// In:  linePeriod; nRows of the raster (the tree's double); referenceSecondsOfDay of the record;
//      ephemeris; attitudes (quaternion polynomials when present, else the quaternion list).
// Out: samples[0..200]: times from −2 line periods to nRows + 1 line periods in 200 equal steps,
//      each with the interpolated position and velocity and the three attitude angles.
// Result: false when an interpolation window cannot be taken from the host heap; the table is then
//      incomplete and must not be used.
[[nodiscard]] bool FillSampleTable(double linePeriod, double nRows, double referenceSecondsOfDay,
                                   const DimEphemerisPoints& ephemeris, const DimAttitudes& attitudes,
                                   GenericSample samples[kSampleCount]) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_SAMPLE_TABLE_H
