// Filling the host's generic parameters from a loaded metadata tree.
//
// Everything new (date text, look-angle coefficients, sample table, and a created record last) is
// made before the record is touched, so a call that fails leaves a passed record as it was and
// leaks nothing.
#include "model/generic_parameters.h"

#include "core/dimap_time.h"
#include "core/host_blocks.h"
#include "model/focal_plane.h"
#include "model/sample_table.h"

namespace pleiades {

namespace {

const ZkChar kNoDate[] = u"Cannot format the acquisition date.";
const ZkChar kNoMemory[] = u"Not enough memory for the generic parameters.";
const ZkChar kNoRecord[] = u"Cannot create the generic parameters record.";

constexpr int32_t kCornerCount = 4;
constexpr double kPresetValue = 5000.0;
constexpr int32_t kPresetInt1 = 1;
constexpr int32_t kPresetInt2 = 5;

// The records of a tree that the generic parameters are made from.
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
//      footprint of fewer than four vertices is refused rather than read past its end, and an
//      ephemeris without points rather than every sample put at the centre of the Earth.
const ZkChar* GatherAssemblyInputs(const DimData& data, AssemblyInputs& inputs) noexcept {
  const DimFrameVertices* footprint = data.frameVertices != nullptr ? *data.frameVertices : nullptr;
  if (footprint == nullptr) return u"Footprint is missing.";
  if (footprint->count < kCornerCount) return u"Footprint has fewer than four vertices.";
  if (footprint->vertices == nullptr) return u"Footprint is missing.";
  inputs.vertices = footprint->vertices;

  inputs.rasterDimensions = data.rasterDimensions;
  if (inputs.rasterDimensions == nullptr) return u"Raster dimensions are missing.";

  const DimSceneSource* sceneSource =
      data.sources != nullptr && data.sources->count >= 1 && data.sources->items != nullptr
          ? data.sources->items[0].sceneSource
          : nullptr;
  if (sceneSource == nullptr) return u"Scene source is missing.";
  inputs.imagingMode = sceneSource->imagingMode;

  const DimGeometry* geometry = data.geometry;
  if (geometry == nullptr) return u"Geometry is missing.";
  const DimSensorModel* sensorModel = geometry->sensorModel;
  inputs.timeStamp = sensorModel != nullptr ? sensorModel->timeStamp : nullptr;
  if (inputs.timeStamp == nullptr) return u"Time stamp is missing.";
  inputs.instrument = sensorModel->instrument;
  if (inputs.instrument == nullptr) return u"Instrument configuration is missing.";
  const ZkChar* profile = data.metadataId != nullptr ? data.metadataId->profile : nullptr;
  if (const ZkChar* missing = MissingCameraValue(*inputs.instrument, profile); missing != nullptr) return missing;
  const DimLookAngles* lookAngles = sensorModel->lookAngles;
  inputs.lookAngle = lookAngles != nullptr && lookAngles->count >= 1 ? lookAngles->polynomials : nullptr;
  if (inputs.lookAngle == nullptr) return u"Look angles are missing.";

  inputs.ephemeris = geometry->ephemeris != nullptr ? geometry->ephemeris->points : nullptr;
  if (inputs.ephemeris == nullptr) return u"Ephemeris is missing.";
  if (inputs.ephemeris->count < 1) return u"Ephemeris has no points.";
  if (inputs.ephemeris->points == nullptr) return u"Ephemeris is missing.";
  inputs.attitudes = geometry->attitudes != nullptr ? *geometry->attitudes : nullptr;
  if (inputs.attitudes == nullptr || (inputs.attitudes->polynomials == nullptr && inputs.attitudes->list == nullptr)) {
    return u"Attitudes are missing.";
  }
  return nullptr;
}

// In:  time. Result: (double)(hour × 3600 + minute × 60) + seconds, the bracket in 32-bit integers
//      (wrapping, so that absurd fields cannot overflow).
double SecondsOfDay(const DimapTime& time) noexcept {
  const int64_t wide = int64_t{time.hour} * 3600 + int64_t{time.minute} * 60;
  const auto secondsOfMinutes = static_cast<int32_t>(static_cast<uint32_t>(wide));
  return static_cast<double>(secondsOfMinutes) + time.seconds;
}

GenericParametersResult Failure(const ZkChar* why) noexcept { return {nullptr, why}; }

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

GenericParametersResult AssembleGenericParameters(const DimData& data, GenericParameters* parameters,
                                                  ErrorReport** toolkitSlot) noexcept {
  AssemblyInputs inputs{};
  if (const ZkChar* missing = GatherAssemblyInputs(data, inputs); missing != nullptr) return Failure(missing);
  const DimapTime referenceTime = ReadDimapTimeLeniently(inputs.timeStamp->referenceTime);

  HostBlock<ZkChar> date(
      zkstr_Sprintf(nullptr, u"%d:%d:%d", toolkitSlot, referenceTime.year, referenceTime.month, referenceTime.day));
  if (date == nullptr) return Failure(kNoDate);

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
    return Failure(kNoMemory);
  }
  LookAngleCoefficients(transform, camera.focalLength, *inputs.lookAngle, coefficients.get());

  GenericParameters* record = parameters;
  if (record == nullptr) {
    record = zkgop_GenericParametersCreate(toolkitSlot);
    if (record == nullptr) return Failure(kNoRecord);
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
  return {record, nullptr};
}

}  // namespace pleiades
