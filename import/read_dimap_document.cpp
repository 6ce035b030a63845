// Reading an open document into a tree: the records in their order, each hung into the tree as
// soon as it exists, so that a failure at any step leaves a tree that ReleaseDimData takes back.
#include <stdexcept>

#include "import/loader.h"
#include "import/section_readers.h"
#include "import/time_references.h"
#include "tree/host_blocks.h"

namespace {

// The metadata identification's profile must be exactly one of the two (case respected).
void ReadProfile(const PleiadesDimapDocument& document, DimMetadataId& metadataId) {
  ZkChar* read = nullptr;
  ReadMetadataId(document, &read);
  // The block owns the text that was read, so it is released on the throw below as well as on
  // return; the tree receives a duplicate of its own.
  const HostBlock<ZkChar> profile(read);
  // The null test comes first because a document with an empty profile may give no string to
  // compare.
  const bool accepted = profile != nullptr && (zktxt_Text_strcmp(profile.get(), u"PHR_SENSOR") == 0 ||
                                               zktxt_Text_strcmp(profile.get(), u"PNEO_SENSOR") == 0);
  if (!accepted) throw std::runtime_error("Wrong sensor type for Pleiades data.");
  metadataId.profile = zkstr_Duplicate(profile.get());
}

// Builds exactly one source with one scene, which is the entry GatherAssemblyInputs later looks up
// as items[0].
void ReadSources(const PleiadesDimapDocument& document, DimData& data) {
  // The inner assignment hangs the record into the tree before the reference is used, so a later
  // throw cannot orphan it. The same pattern recurs below.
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

  // The tree reaches the attitudes through an extra pointer, so two blocks are needed: the holder
  // first, then the record it points to.
  geometry.attitudes = NewHostRecord<DimAttitudes*>();
  DimAttitudes& attitudes = *(*geometry.attitudes = NewHostRecord<DimAttitudes>());
  ReadAttitudes(document, attitudes);
  // ReadAttitudes returns quietly with both pointers null when the polynomial order is not above 0
  // and the quaternion list is empty; that case becomes an error here.
  if (attitudes.polynomials == nullptr && attitudes.list == nullptr) {
    throw std::runtime_error("Pleiades attitude data are not available.");
  }
}

// The profile is read first, so a document of another sensor is refused before any other section
// is copied.
void ReadSections(const PleiadesDimapDocument& document, DimData& data) {
  ReadProfile(document, *(data.metadataId = NewHostRecord<DimMetadataId>()));

  data.frameVertices = NewHostRecord<DimFrameVertices*>();
  ReadFrameVertices(document, *(*data.frameVertices = NewHostRecord<DimFrameVertices>()));

  ReadCoordRefSys(document, *(data.coordRefSys = NewHostRecord<DimCoordRefSys>()));

  int32_t pixelOrigin = 0;
  ReadRasterCS(document, &pixelOrigin);
  (data.rasterCS = NewHostRecord<DimRasterCS>())->pixelOrigin = pixelOrigin;

  ReadRasterDimensions(document, *(data.rasterDimensions = NewHostRecord<DimRasterDimensions>()));
  ReadRasterEncoding(document, *(data.rasterEncoding = NewHostRecord<DimRasterEncoding>()));
  ReadSources(document, data);
  ReadGeometry(document, *(data.geometry = NewHostRecord<DimGeometry>()));
  // Must stay last: it dereferences the time stamp, the ephemeris points and the attitudes without
  // null checks, and parses time texts that the readers above have stored.
  ComputeRelativeTimes(data);
}

}  // namespace

void ReadDimapDocument(const PleiadesDimapDocument& document, DimData& data) {
  try {
    ReadSections(document, data);
  } catch (const std::runtime_error&) {
    // Runtime errors keep their own message. Everything else, including std::bad_alloc from a
    // refused copy, is replaced by the general message below, so callers have one exception type
    // to handle.
    throw;
  } catch (...) {
    throw std::runtime_error("Unknown error whilst reading DIMAP Document");
  }
}
