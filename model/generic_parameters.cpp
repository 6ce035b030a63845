// Filling the host's generic parameters from the tree of a handle.
//
// Everything new (date text, look-angle coefficients, sample table, and a created record last) is
// made before the record is touched, so a call that fails leaves a passed record as it was and
// leaks nothing.
#include "model/generic_parameters.h"

#include "import/loader.h"
#include "model/assembly_inputs.h"
#include "model/focal_plane.h"
#include "model/reference_time.h"
#include "model/sample_table.h"
#include "plugin/report_slot.h"
#include "tree/host_blocks.h"

namespace {

const ZkChar kFunctionName[] = u"ExtractGenericParamsFromMetaData";
const ZkChar kLoadFailed[] = u"Failed in loading metadata.";
const ZkChar kNoDate[] = u"Cannot format the acquisition date.";
const ZkChar kNoMemory[] = u"Not enough memory for the generic parameters.";
const ZkChar kNoRecord[] = u"Cannot create the generic parameters record.";

constexpr double kPresetValue = 5000.0;
constexpr int32_t kPresetInt1 = 1;
constexpr int32_t kPresetInt2 = 5;

// In:  record, a record to refill. Out: its date, look-angle coefficients and samples given back to
//      the host heap and set to null.
void ReleaseRefilledBlocks(GenericParameters& record) noexcept {
  zkmsc_HeapFree(record.samples);
  record.samples = nullptr;
  zkmsc_HeapFree(record.lookAngleCoeffs);
  record.lookAngleCoeffs = nullptr;
  zkmsc_HeapFree(record.date);
  record.date = nullptr;
}

}  // namespace

GenericParameters* ExtractGenericParamsFromMetaData(SensorMetaData* metaData, GenericParameters* parameters,
                                                    int32_t /*intArg*/, int32_t* intOut, double* doubleOut,
                                                    ErrorReport** errOut) noexcept {
  ReportSlot report(errOut);
  if (doubleOut != nullptr) *doubleOut = 0.0;
  if (intOut != nullptr) *intOut = 0;
  if (metaData == nullptr || metaData->supportFileName == nullptr) return nullptr;

  if (metaData->dimData == nullptr) {
    LoadDIMDataIntoMetaData(metaData->supportFileName, &metaData, report.Local());
    if (report.LocalHoldsReport() || metaData->dimData == nullptr) {
      report.Report(kFunctionName, __LINE__, kLoadFailed);
      return parameters;
    }
  }

  AssemblyInputs inputs{};
  if (const ZkChar* missing = GatherAssemblyInputs(*metaData->dimData, inputs); missing != nullptr) {
    report.Report(kFunctionName, __LINE__, missing);
    return parameters;
  }
  const ReferenceTime referenceTime = ReadReferenceTime(inputs.timeStamp->referenceTime);

  HostBlock<ZkChar> date(
      zkstr_Sprintf(nullptr, u"%d:%d:%d", report.Local(), referenceTime.year, referenceTime.month, referenceTime.day));
  if (date == nullptr) {
    report.Report(kFunctionName, __LINE__, kNoDate);
    return parameters;
  }

  const double referenceSecondsOfDay = SecondsOfDay(referenceTime);
  const double linePeriod = inputs.timeStamp->linePeriod;
  const auto columns = static_cast<int32_t>(inputs.rasterDimensions->nCols);
  const auto rows = static_cast<int32_t>(inputs.rasterDimensions->nRows);
  const FocalLengthAndPixelSize camera = FocalLengthRule(*inputs.instrument, inputs.imagingMode);
  double transform[6];
  PixelToFocalPlane(camera.pixelSize, columns, rows, transform);

  HostBlock<double> coefficients(static_cast<double*>(zkmsc_HeapCalloc(kLookAngleCoeffCount, sizeof(double))));
  HostBlock<GenericSample> samples(static_cast<GenericSample*>(zkmsc_HeapCalloc(kSampleCount, sizeof(GenericSample))));
  if (coefficients == nullptr || samples == nullptr ||
      !FillSampleTable(linePeriod, inputs.rasterDimensions->nRows, referenceSecondsOfDay, *inputs.ephemeris,
                       *inputs.attitudes, samples.get())) {
    report.Report(kFunctionName, __LINE__, kNoMemory);
    return parameters;
  }
  LookAngleCoefficients(transform, camera.focalLength, *inputs.lookAngle, coefficients.get());

  GenericParameters* record = parameters;
  if (record == nullptr) {
    record = zkgop_GenericParametersCreate(report.Local());
    if (record == nullptr) {
      report.Report(kFunctionName, __LINE__, kNoRecord);
      return parameters;
    }
    for (double& preset : record->presetValues) preset = kPresetValue;
    record->presetInt1 = kPresetInt1;
    record->presetInt2 = kPresetInt2;
    // Whatever coefficient array the library may have hung on a new record is replaced as well.
    zkmsc_HeapFree(record->lookAngleCoeffs);
    record->lookAngleCoeffs = nullptr;
  } else {
    ReleaseRefilledBlocks(*record);
  }

  record->date = date.release();
  record->dateLength = zktxt_Text_strlen(record->date) + 1;
  record->referenceSecondsOfDay = referenceSecondsOfDay;
  record->linePeriod = linePeriod;
  record->columns = columns;
  record->rows = rows;
  for (int32_t i = 0; i < kCornerCount; ++i) {
    record->corners[i].lon = inputs.vertices[i].lon;
    record->corners[i].lat = inputs.vertices[i].lat;
  }
  record->focalLength = camera.focalLength;
  record->pixelSize = camera.pixelSize;
  for (int32_t i = 0; i < 6; ++i) record->pixelToFocalPlane[i] = transform[i];
  for (int32_t i = 0; i < 9; ++i) record->matrix3x3[i] = i % 4 == 0 ? 1.0 : 0.0;
  record->lookAngleCoeffCount = kLookAngleCoeffCount;
  record->lookAngleCoeffs = coefficients.release();
  record->sampleCount = kSampleCount;
  record->samples = samples.release();
  return record;
}
