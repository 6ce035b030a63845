// The export through which the host asks for the generic parameters of a handle.
#include "model/generic_parameters.h"

extern "C" GenericParameters* pleiadesExtractGenericParams(SensorMetaData* metaData, GenericParameters* parameters,
                                                           int32_t intArg, int32_t* intOut, double* doubleOut,
                                                           ErrorReport** errOut) {
  if (errOut != nullptr) *errOut = nullptr;
  return ExtractGenericParamsFromMetaData(metaData, parameters, intArg, intOut, doubleOut, errOut);
}
