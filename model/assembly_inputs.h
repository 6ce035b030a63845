// The records of a metadata tree that the generic parameters are made from.
#ifndef PLEIADES_MODEL_ASSEMBLY_INPUTS_H
#define PLEIADES_MODEL_ASSEMBLY_INPUTS_H

#include "tree/dim_data.h"

inline constexpr int32_t kCornerCount = 4;

struct AssemblyInputs {
  const DimTimeStamp* timeStamp;
  const DimRasterDimensions* rasterDimensions;
  const DimFrameVertex* vertices;  // at least kCornerCount
  const DimInstrumentConfiguration* instrument;
  const ZkChar* imagingMode;  // may be null
  const DimLookAnglePolynomial* lookAngle;
  const DimEphemerisPoints* ephemeris;
  const DimAttitudes* attitudes;  // polynomials or a list
};

// In:  data, a loaded tree.
// Out: inputs, pointers into data.
// Result: null when every record is there; else the message that says what is missing. A
//      footprint of fewer than four vertices is refused rather than read past its end.
const ZkChar* GatherAssemblyInputs(const DimData& data, AssemblyInputs& inputs) noexcept;

#endif  // PLEIADES_MODEL_ASSEMBLY_INPUTS_H
