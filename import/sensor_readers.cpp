// Readers of the scene source, the time stamp, the instrument and the look angles.
#include <stdexcept>

#include "core/host_blocks.h"
#include "import/section_readers.h"

namespace pleiades {

// Copies the scene source, time stamp, instrument configuration and first look angle from the
// document into records the caller has already created. Each function stands alone and reads one
// section; only the look angles allocate an array and refuse an empty section.
void ReadSceneSource(const PleiadesDimapDocument& document, DimSceneSource& source) {
  const DimapSceneSource from = document.SceneSourceGet();
  source.imagingMode = NewHostText(from.ImagingModeGet());
  source.incidenceAngle = from.IncidenceAngleGet();
  source.viewingAngleAcrossTrack = from.AcrossTrackViewingAngleGet();
}

void ReadTimeStamp(const PleiadesDimapDocument& document, DimTimeStamp& timeStamp) {
  const DimapTimeStamp from = document.TimeStampGet();
  timeStamp.linePeriod = from.LinePeriodGet();
  // Kept as text here; ComputeRelativeTimes parses it later and measures every sample time from
  // it.
  timeStamp.referenceTime = NewHostText(from.ReferenceTimeGet());
  timeStamp.referenceLine = from.ReferenceLineGet();
  timeStamp.referenceColumn = from.ReferenceColumnGet();
}

void ReadInstrumentConfiguration(const PleiadesDimapDocument& document, DimInstrumentConfiguration& instrument) {
  const DimapInstrumentConfiguration from = document.InstrumentConfigurationGet();
  instrument.focalLength = from.FocalLength();
  instrument.detectorSizeX = from.DetectorSizeX();
  instrument.detectorSizeY = from.DetectorSizeY();
}

// Only the first look angle is kept, whatever the document lists.
void ReadLookAngles(const PleiadesDimapDocument& document, DimLookAngles& lookAngles) {
  const std::vector<DimapPolynomialLookAngle> list = document.PolynomialLookAnglesGet();
  // This check also guards the front() calls below, which need at least one element.
  if (list.empty()) throw std::runtime_error("Look angle information not available!");
  lookAngles.polynomials = NewHostArray<DimLookAnglePolynomial>(1);
  lookAngles.count = 1;
  const DimapPolynomial x = list.front().XPolyGet();
  const DimapPolynomial y = list.front().YPolyGet();
  // Two coefficients of X come first, then two of Y; this order must match the member order of
  // DimLookAnglePolynomial.
  lookAngles.polynomials[0] = {x.Coeff0Get(), x.Coeff1Get(), y.Coeff0Get(), y.Coeff1Get()};
}

}  // namespace pleiades
