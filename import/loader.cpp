// Loading a support file into a tree, with one report for the caller on failure, and reading an
// open document into the tree: the records in their order, each hung into the tree as soon as it
// exists, so that a failure at any step leaves a tree that ReleaseDimData takes back.
#include "import/loader.h"

#include <new>
#include <stdexcept>
#include <string>

#include "core/host_blocks.h"
#include "core/report_slot.h"
#include "core/sensor_profile.h"
#include "import/open_document.h"
#include "import/section_readers.h"
#include "import/time_references.h"

namespace pleiades {

namespace {

// The metadata identification's profile must be exactly one of the two (case respected, unlike
// the root's: why in core/sensor_profile.h).
void ReadProfile(const PleiadesDimapDocument& document, DimMetadataId& metadataId) {
  ZkChar* read = nullptr;
  ReadMetadataId(document, read);
  const HostBlock<ZkChar> profile(read);
  if (!ParseSensorProfile(profile.get(), ProfileCase::kRespected)) {
    throw std::runtime_error("Wrong sensor type for Pleiades data.");
  }
  metadataId.profile = zkstr_Duplicate(profile.get());
  if (metadataId.profile == nullptr) throw std::bad_alloc();  // the heap refused the copy
}

void ReadSources(const PleiadesDimapDocument& document, DimData& data) {
  DimSources& sources = *(data.sources = NewHostRecord<DimSources>());
  sources.items = NewHostArray<DimSourceInformation>(1);
  sources.count = 1;
  DimSceneSource& sceneSource = *(sources.items[0].sceneSource = NewHostRecord<DimSceneSource>());
  ReadSceneSource(document, sceneSource);
}

void ReadGeometry(const PleiadesDimapDocument& document, DimGeometry& geometry) {
  DimSensorModel& sensorModel = *(geometry.sensorModel = NewHostRecord<DimSensorModel>());
  ReadTimeStamp(document, *(sensorModel.timeStamp = NewHostRecord<DimTimeStamp>()));
  ReadInstrumentConfiguration(document, *(sensorModel.instrument = NewHostRecord<DimInstrumentConfiguration>()));
  ReadLookAngles(document, *(sensorModel.lookAngles = NewHostRecord<DimLookAngles>()));

  DimEphemeris& ephemeris = *(geometry.ephemeris = NewHostRecord<DimEphemeris>());
  ReadEphemeris(document, *(ephemeris.points = NewHostRecord<DimEphemerisPoints>()));

  geometry.attitudes = NewHostRecord<DimAttitudes*>();
  DimAttitudes& attitudes = *(*geometry.attitudes = NewHostRecord<DimAttitudes>());
  ReadAttitudes(document, attitudes);
  if (attitudes.polynomials == nullptr && attitudes.list == nullptr) {
    throw std::runtime_error("Pleiades attitude data are not available.");
  }
}

void ReadSections(const PleiadesDimapDocument& document, DimData& data) {
  ReadProfile(document, *(data.metadataId = NewHostRecord<DimMetadataId>()));

  data.frameVertices = NewHostRecord<DimFrameVertices*>();
  ReadFrameVertices(document, *(*data.frameVertices = NewHostRecord<DimFrameVertices>()));

  ReadCoordRefSys(document, *(data.coordRefSys = NewHostRecord<DimCoordRefSys>()));

  int32_t pixelOrigin = 0;
  ReadRasterCS(document, pixelOrigin);
  (data.rasterCS = NewHostRecord<DimRasterCS>())->pixelOrigin = pixelOrigin;

  ReadRasterDimensions(document, *(data.rasterDimensions = NewHostRecord<DimRasterDimensions>()));
  ReadRasterEncoding(document, *(data.rasterEncoding = NewHostRecord<DimRasterEncoding>()));
  ReadSources(document, data);
  ReadGeometry(document, *(data.geometry = NewHostRecord<DimGeometry>()));
  ComputeRelativeTimes(data);
}

// Reads an open document into a new, zero-filled tree: the records in their order, each hung
// into the tree as soon as it exists. Throws std::runtime_error on failure, leaving what it built
// in the tree for the caller to release.
void ReadDimapDocument(const PleiadesDimapDocument& document, DimData& data) {
  try {
    ReadSections(document, data);
  } catch (const std::runtime_error&) {
    throw;
  } catch (...) {
    throw std::runtime_error("Unknown error whilst reading DIMAP Document");
  }
}

const ZkChar kFunctionName[] = u"LoadDIMDataIntoMetaData";

// Opens and reads; throws on any failure, having released what it took.
DimDataOwner Load(const ZkChar* supportFileName) {
  OpenedDimapDocument opened = OpenDimapDocument(zkdimap_stows(supportFileName));
  if (opened.document == nullptr) throw std::runtime_error("DimapDocument cannot be read");
  DimDataOwner data(NewHostRecord<DimData>());
  ReadDimapDocument(static_cast<const PleiadesDimapDocument&>(*opened.document), *data);
  opened.document.reset();
  return data;
}

// The detailed report of a runtime error, its narrow message widened.
void ReportRuntimeError(ReportSlot& slot, int32_t line, const char* message) noexcept {
  try {
    const std::u16string wide = zktxt::dwiden(message);
    slot.Report(kFunctionName, line, wide.c_str());
  } catch (...) {
    slot.Report(kFunctionName, line, u"Unknown error whilst reading DIMAP Document");
  }
}

}  // namespace

DimDataOwner LoadDIMDataIntoMetaData(const ZkChar* supportFileName, CallerSlot errOut) noexcept {
  ReportSlot slot(errOut);
  try {
    return Load(supportFileName);
  } catch (const std::runtime_error& error) {
    ReportRuntimeError(slot, __LINE__, error.what());
  } catch (...) {
    slot.Report(kFunctionName, __LINE__, u"Unknown error whilst reading DIMAP Document");
  }
  // The cause is printed here; the caller gets the single report "Cannot load metadata".
  if (slot.TargetReport() != nullptr) {
    zkerr_PrintErrorReport(slot.TargetReport(), 0, 0);
    slot.DiscardTarget();
  }
  slot.Report(kFunctionName, __LINE__, u"Cannot load metadata");
  return nullptr;
}

}  // namespace pleiades
