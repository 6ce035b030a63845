// The export through which the host asks for the generic parameters of a handle, and the load of
// a handle's tree on demand before the assembly.
#include "plugin/generic_params.h"

#include "core/report_slot.h"
#include "import/loader.h"
#include "model/generic_parameters.h"

namespace pleiades {

namespace {
const ZkChar kFunctionName[] = u"ExtractGenericParamsFromMetaData";
}

GenericParameters* ExtractGenericParamsFromMetaData(SensorMetaData* metaData, GenericParameters* parameters,
                                                    int32_t /*intArg*/, int32_t* intOut, double* doubleOut,
                                                    CallerSlot errOut) noexcept {
  ReportSlot report(errOut);
  if (doubleOut != nullptr) *doubleOut = 0.0;
  if (intOut != nullptr) *intOut = 0;
  if (metaData == nullptr || metaData->supportFileName == nullptr) return nullptr;

  if (metaData->dimData == nullptr) {
    metaData->dimData = LoadDIMDataIntoMetaData(metaData->supportFileName, report.LocalForCallee()).release();
    if (report.LocalHoldsReport() || metaData->dimData == nullptr) {
      report.Report(kFunctionName, __LINE__, u"Failed in loading metadata.");
      return parameters;
    }
  }

  const GenericParametersResult assembled = AssembleGenericParameters(*metaData->dimData, parameters, report.Local());
  if (assembled.failure != nullptr) {
    report.Report(kFunctionName, __LINE__, assembled.failure);
    return parameters;
  }
  return assembled.record;
}

}  // namespace pleiades

extern "C" GenericParameters* pleiadesExtractGenericParams(SensorMetaData* metaData, GenericParameters* parameters,
                                                           int32_t intArg, int32_t* intOut, double* doubleOut,
                                                           ErrorReport** errOut) {
  // The routine is noexcept and keeps the one report slot bound to errOut: no guard around it.
  return pleiades::ExtractGenericParamsFromMetaData(metaData, parameters, intArg, intOut, doubleOut,
                                                    pleiades::CallerSlot::FromHost(errOut));
}
