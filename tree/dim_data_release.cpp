// Release of a metadata tree: every block goes back to the host heap once, each after the blocks
// it owns. Every step skips a null member, so a tree whose building stopped part-way is fine.
#include "tree/dim_data_owner.h"

namespace pleiades {

namespace {

// A null member is skipped; a block is given back once.
void GiveBack(void* block) noexcept {
  if (block != nullptr) zkmsc_HeapFree(block);
}

// ---- Reserved family ---------------------------------------------------------------------

void ReleaseEntryMembers(DimReservedEntry& entry) noexcept {
  GiveBack(entry.text2);
  GiveBack(entry.text1);
}

void ReleaseEntry(DimReservedEntry* entry) noexcept {
  if (entry == nullptr) return;
  ReleaseEntryMembers(*entry);
  GiveBack(entry);
}

void ReleaseLeaf(DimReservedLeaf* leaf) noexcept {
  if (leaf == nullptr) return;
  GiveBack(leaf->text2);
  GiveBack(leaf->text1);
  GiveBack(leaf->triple);
  GiveBack(leaf);
}

void ReleaseNested(DimReservedNested* nested) noexcept {
  if (nested == nullptr) return;
  GiveBack(nested->text2);
  GiveBack(nested->text1);
  ReleaseLeaf(nested->leaf);
  GiveBack(nested);
}

void ReleaseGroupA(DimReservedGroupA* group) noexcept {
  if (group == nullptr) return;
  GiveBack(group->text2);
  GiveBack(group->text1);
  ReleaseEntry(group->entry);
  ReleaseNested(group->nested);
  GiveBack(group);
}

void ReleaseEntryList(DimReservedEntryList* list) noexcept {
  if (list == nullptr) return;
  if (list->items != nullptr) {
    for (int32_t i = 0; i < list->count; ++i) ReleaseEntryMembers(list->items[i]);
    GiveBack(list->items);
  }
  GiveBack(list);
}

void ReleaseListOwner(DimReservedListOwner* owner) noexcept {
  if (owner == nullptr) return;
  GiveBack(owner->text2);
  GiveBack(owner->text1);
  ReleaseEntryList(owner->entryList);
  GiveBack(owner);
}

void ReleaseGroupB(DimReservedGroupB* group) noexcept {
  if (group == nullptr) return;
  GiveBack(group->text2);
  GiveBack(group->text1);
  ReleaseListOwner(group->listOwner);
  GiveBack(group);
}

void ReleaseReservedTexts(DimReservedTexts* texts) noexcept {
  if (texts == nullptr) return;
  GiveBack(texts->text1);
  GiveBack(texts->text2);
  GiveBack(texts->text3);
  GiveBack(texts->text4);
  GiveBack(texts);
}

void ReleaseDetail(DimReservedDetail* detail) noexcept {
  if (detail == nullptr) return;
  GiveBack(detail->text3);
  GiveBack(detail->text2);
  GiveBack(detail->text1);
  GiveBack(detail);
}

void ReleaseGroupC(DimReservedGroupC* group) noexcept {
  if (group == nullptr) return;
  GiveBack(group->text3);
  GiveBack(group->text2);
  GiveBack(group->text1);
  ReleaseDetail(group->detail);
  GiveBack(group);
}

// ---- Sections ----------------------------------------------------------------------------

void ReleaseMetadataId(DimMetadataId* id) noexcept {
  if (id == nullptr) return;
  GiveBack(id->reservedText);
  GiveBack(id->profile);
  GiveBack(id);
}

// The record the cell points to, then the cell.
void ReleaseFrameVerticesCell(DimFrameVertices** cell) noexcept {
  if (cell == nullptr) return;
  if (DimFrameVertices* vertices = *cell; vertices != nullptr) {
    GiveBack(vertices->vertices);
    GiveBack(vertices);
  }
  GiveBack(cell);
}

void ReleaseProjection(DimProjection* projection) noexcept {
  if (projection == nullptr) return;
  GiveBack(projection->projType);
  GiveBack(projection->projName);
  GiveBack(projection->projCode);
  ReleaseGroupB(projection->reservedGroupB);
  ReleaseReservedTexts(projection->reservedTexts);
  ReleaseGroupA(projection->reservedGroupA);
  GiveBack(projection);
}

void ReleaseCoordRefSys(DimCoordRefSys* crs) noexcept {
  if (crs == nullptr) return;
  ReleaseProjection(crs->projection);
  ReleaseGroupC(crs->reservedGroupC);
  GiveBack(crs);
}

void ReleaseRasterCS(DimRasterCS* rasterCS) noexcept {
  if (rasterCS == nullptr) return;
  GiveBack(rasterCS->reservedText);
  GiveBack(rasterCS);
}

void ReleaseRasterEncoding(DimRasterEncoding* encoding) noexcept {
  if (encoding == nullptr) return;
  GiveBack(encoding->bandsLayout);
  GiveBack(encoding->byteOrder);
  GiveBack(encoding->dataType);
  GiveBack(encoding);
}

void ReleaseSceneSource(DimSceneSource* source) noexcept {
  if (source == nullptr) return;
  GiveBack(source->reservedText1);
  GiveBack(source->reservedText2);
  GiveBack(source->reservedText3);
  GiveBack(source->reservedText4);
  GiveBack(source->imagingMode);
  GiveBack(source->reservedText5);
  GiveBack(source->reservedText6);
  GiveBack(source);
}

void ReleaseSources(DimSources* sources) noexcept {
  if (sources == nullptr) return;
  if (sources->items != nullptr) {
    for (int32_t i = 0; i < sources->count; ++i) {
      DimSourceInformation& item = sources->items[i];
      GiveBack(item.reservedText3);
      GiveBack(item.reservedText1);
      GiveBack(item.reservedText2);
      ReleaseFrameVerticesCell(item.frameVertices);
      ReleaseSceneSource(item.sceneSource);
    }
    GiveBack(sources->items);
  }
  GiveBack(sources);
}

void ReleaseEphemeris(DimEphemeris* ephemeris) noexcept {
  if (ephemeris == nullptr) return;
  if (DimEphemerisPoints* points = ephemeris->points; points != nullptr) {
    if (points->points != nullptr) {
      for (int32_t i = 0; i < points->count; ++i) GiveBack(points->points[i].time);
      GiveBack(points->points);
    }
    GiveBack(points);
  }
  GiveBack(ephemeris);
}

void ReleaseQuaternionList(DimQuaternionList* list) noexcept {
  if (list == nullptr) return;
  if (list->items != nullptr) {
    for (int32_t i = 0; i < list->count; ++i) GiveBack(list->items[i].time);
    GiveBack(list->items);
  }
  GiveBack(list);
}

// The record the cell points to, then the cell.
void ReleaseAttitudesCell(DimAttitudes** cell) noexcept {
  if (cell == nullptr) return;
  if (DimAttitudes* attitudes = *cell; attitudes != nullptr) {
    GiveBack(attitudes->polynomials);  // its coefficients are embedded
    ReleaseQuaternionList(attitudes->list);
    GiveBack(attitudes);
  }
  GiveBack(cell);
}

void ReleaseSensorModel(DimSensorModel* model) noexcept {
  if (model == nullptr) return;
  if (DimLookAngles* lookAngles = model->lookAngles; lookAngles != nullptr) {
    GiveBack(lookAngles->polynomials);
    GiveBack(lookAngles);
  }
  GiveBack(model->instrument);
  if (DimTimeStamp* timeStamp = model->timeStamp; timeStamp != nullptr) {
    GiveBack(timeStamp->referenceTime);
    GiveBack(timeStamp);
  }
  GiveBack(model);
}

void ReleaseGeometry(DimGeometry* geometry) noexcept {
  if (geometry == nullptr) return;
  ReleaseEphemeris(geometry->ephemeris);
  ReleaseAttitudesCell(geometry->attitudes);
  ReleaseSensorModel(geometry->sensorModel);
  GiveBack(geometry);
}

}  // namespace

void ReleaseDimData(DimData* data) noexcept {
  if (data == nullptr) return;
  ReleaseMetadataId(data->metadataId);
  ReleaseFrameVerticesCell(data->frameVertices);
  ReleaseCoordRefSys(data->coordRefSys);
  ReleaseRasterCS(data->rasterCS);
  GiveBack(data->rasterDimensions);
  ReleaseRasterEncoding(data->rasterEncoding);
  ReleaseSources(data->sources);
  ReleaseGeometry(data->geometry);
  GiveBack(data);
}

}  // namespace pleiades
