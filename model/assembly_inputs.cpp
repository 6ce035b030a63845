// Finding the records the generic parameters are made from, without trusting the tree's shape.
#include "model/assembly_inputs.h"

// Walks the tree from its root and collects pointers to the records the model needs, stopping at
// the first gap with a message that names it. Each pointer is tested before it is followed, so a
// partly filled tree is reported and not dereferenced. The inputs are filled along the way and
// borrow from data: they are complete only when the result is null, and valid only while the tree
// lives.
const ZkChar* GatherAssemblyInputs(const DimData& data, AssemblyInputs& inputs) noexcept {
  const DimFrameVertices* footprint = data.frameVertices != nullptr ? *data.frameVertices : nullptr;
  if (footprint == nullptr) return u"Footprint is missing.";
  if (footprint->count < kCornerCount) return u"Footprint has fewer than four vertices.";
  if (footprint->vertices == nullptr) return u"Footprint is missing.";
  inputs.vertices = footprint->vertices;

  inputs.rasterDimensions = data.rasterDimensions;
  if (inputs.rasterDimensions == nullptr) return u"Raster dimensions are missing.";

  // Both the count and the array are tested before the first source is touched; further sources
  // are ignored.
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
  // The sensor model cannot be null here, because a null one would have left timeStamp null and
  // returned above.
  inputs.instrument = sensorModel->instrument;
  if (inputs.instrument == nullptr) return u"Instrument configuration is missing.";
  const DimLookAngles* lookAngles = sensorModel->lookAngles;
  inputs.lookAngle = lookAngles != nullptr && lookAngles->count >= 1 ? lookAngles->polynomials : nullptr;
  if (inputs.lookAngle == nullptr) return u"Look angles are missing.";

  inputs.ephemeris = geometry->ephemeris != nullptr ? geometry->ephemeris->points : nullptr;
  if (inputs.ephemeris == nullptr) return u"Ephemeris is missing.";
  inputs.attitudes = geometry->attitudes != nullptr ? *geometry->attitudes : nullptr;
  // Either form of attitude is enough; an attitudes record holding neither counts as missing.
  if (inputs.attitudes == nullptr || (inputs.attitudes->polynomials == nullptr && inputs.attitudes->list == nullptr)) {
    return u"Attitudes are missing.";
  }
  return nullptr;
}
