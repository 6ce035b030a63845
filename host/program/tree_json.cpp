// One function per record, leaves first; RecordJson and CellJson add the null pointer rule.
#include "host/program/tree_json.h"

#include "host/program/json_values.h"

using Json = nlohmann::ordered_json;

namespace {

template <class Record>
Json RecordJson(const Record* record);

template <class Record>
Json CellJson(Record* const* cell) {
  if (cell == nullptr) return nullptr;
  return RecordJson(*cell);
}

Json Members(const DimReservedTriple& r) {
  return {{"value1", NumberJson(r.value1)}, {"value2", NumberJson(r.value2)}, {"value3", NumberJson(r.value3)}};
}

Json Members(const DimReservedLeaf& r) {
  return {{"text1", TextJson(r.text1)}, {"text2", TextJson(r.text2)}, {"triple", RecordJson(r.triple)}};
}

Json Members(const DimReservedNested& r) {
  return {{"text1", TextJson(r.text1)}, {"text2", TextJson(r.text2)}, {"leaf", RecordJson(r.leaf)}};
}

Json Members(const DimReservedEntry& r) {
  return {{"text1", TextJson(r.text1)}, {"text2", TextJson(r.text2)}, {"value1", NumberJson(r.value1)}};
}

Json Members(const DimReservedGroupA& r) {
  return {{"text1", TextJson(r.text1)},
          {"text2", TextJson(r.text2)},
          {"entry", RecordJson(r.entry)},
          {"nested", RecordJson(r.nested)}};
}

Json Members(const DimReservedEntryList& r) {
  return {{"count", r.count},
          {"items", ArrayJson(r.count, r.items, [](const DimReservedEntry& e) { return Members(e); })}};
}

Json Members(const DimReservedListOwner& r) {
  return {{"text1", TextJson(r.text1)}, {"text2", TextJson(r.text2)}, {"entryList", RecordJson(r.entryList)}};
}

Json Members(const DimReservedGroupB& r) {
  return {{"text1", TextJson(r.text1)}, {"text2", TextJson(r.text2)}, {"listOwner", RecordJson(r.listOwner)}};
}

Json Members(const DimReservedTexts& r) {
  return {{"text1", TextJson(r.text1)},
          {"text2", TextJson(r.text2)},
          {"text3", TextJson(r.text3)},
          {"text4", TextJson(r.text4)}};
}

Json Members(const DimReservedDetail& r) {
  return {{"text1", TextJson(r.text1)},
          {"text2", TextJson(r.text2)},
          {"text3", TextJson(r.text3)},
          {"value1", NumberJson(r.value1)}};
}

Json Members(const DimReservedGroupC& r) {
  return {{"text1", TextJson(r.text1)},
          {"text2", TextJson(r.text2)},
          {"text3", TextJson(r.text3)},
          {"detail", RecordJson(r.detail)}};
}

Json Members(const DimMetadataId& r) {
  return {{"reservedText", TextJson(r.reservedText)}, {"profile", TextJson(r.profile)}};
}

Json Members(const DimFrameVertex& r) {
  return {
      {"lon", NumberJson(r.lon)}, {"lat", NumberJson(r.lat)}, {"row", NumberJson(r.row)}, {"col", NumberJson(r.col)}};
}

Json Members(const DimFrameVertices& r) {
  return {{"count", r.count},
          {"vertices", ArrayJson(r.count, r.vertices, [](const DimFrameVertex& v) { return Members(v); })}};
}

Json Members(const DimProjection& r) {
  return {{"projType", TextJson(r.projType)},
          {"projName", TextJson(r.projName)},
          {"projCode", TextJson(r.projCode)},
          {"reservedGroupA", RecordJson(r.reservedGroupA)},
          {"reservedGroupB", RecordJson(r.reservedGroupB)},
          {"reservedTexts", RecordJson(r.reservedTexts)}};
}

Json Members(const DimCoordRefSys& r) {
  return {{"projection", RecordJson(r.projection)}, {"reservedGroupC", RecordJson(r.reservedGroupC)}};
}

Json Members(const DimRasterCS& r) {
  return {{"reservedText", TextJson(r.reservedText)}, {"pixelOrigin", r.pixelOrigin}};
}

Json Members(const DimRasterDimensions& r) {
  return {{"nCols", NumberJson(r.nCols)}, {"nRows", NumberJson(r.nRows)}, {"nBands", NumberJson(r.nBands)}};
}

Json Members(const DimRasterEncoding& r) {
  return {{"dataType", TextJson(r.dataType)},
          {"nBits", r.nBits},
          {"byteOrder", TextJson(r.byteOrder)},
          {"bandsLayout", TextJson(r.bandsLayout)},
          {"skipBytes", NumberJson(r.skipBytes)}};
}

Json Members(const DimSceneSource& r) {
  return {{"reservedText1", TextJson(r.reservedText1)},
          {"reservedText2", TextJson(r.reservedText2)},
          {"reservedText3", TextJson(r.reservedText3)},
          {"reservedText4", TextJson(r.reservedText4)},
          {"imagingMode", TextJson(r.imagingMode)},
          {"reservedText5", TextJson(r.reservedText5)},
          {"reservedValue1", NumberJson(r.reservedValue1)},
          {"incidenceAngle", NumberJson(r.incidenceAngle)},
          {"viewingAngleAcrossTrack", NumberJson(r.viewingAngleAcrossTrack)},
          {"reservedValue2", NumberJson(r.reservedValue2)},
          {"reservedValue3", NumberJson(r.reservedValue3)},
          {"reservedValue4", NumberJson(r.reservedValue4)},
          {"reservedValue5", NumberJson(r.reservedValue5)},
          {"reservedText6", TextJson(r.reservedText6)}};
}

Json Members(const DimSourceInformation& r) {
  return {{"reservedText1", TextJson(r.reservedText1)},
          {"reservedText2", TextJson(r.reservedText2)},
          {"reservedText3", TextJson(r.reservedText3)},
          {"frameVertices", CellJson(r.frameVertices)},
          {"sceneSource", RecordJson(r.sceneSource)}};
}

Json Members(const DimSources& r) {
  return {{"count", r.count},
          {"items", ArrayJson(r.count, r.items, [](const DimSourceInformation& s) { return Members(s); })}};
}

Json Members(const DimEphemerisPoint& r) {
  return {{"time", TextJson(r.time)},   {"relTime", NumberJson(r.relTime)}, {"posX", NumberJson(r.posX)},
          {"posY", NumberJson(r.posY)}, {"posZ", NumberJson(r.posZ)},       {"velX", NumberJson(r.velX)},
          {"velY", NumberJson(r.velY)}, {"velZ", NumberJson(r.velZ)}};
}

Json Members(const DimEphemerisPoints& r) {
  return {{"count", r.count},
          {"points", ArrayJson(r.count, r.points, [](const DimEphemerisPoint& p) { return Members(p); })}};
}

Json Members(const DimEphemeris& r) {
  return {{"reservedValue1", NumberJson(r.reservedValue1)},
          {"reservedValue2", NumberJson(r.reservedValue2)},
          {"reservedValue3", NumberJson(r.reservedValue3)},
          {"points", RecordJson(r.points)}};
}

Json CoefficientsJson(const double (&coefficients)[6]) {
  return ArrayJson(6, coefficients, [](double c) { return NumberJson(c); });
}

Json Members(const DimQuaternionPolynomials& r) {
  return {{"offset", NumberJson(r.offset)},
          {"scale", NumberJson(r.scale)},
          {"order", r.order},
          {"q0Coeffs", CoefficientsJson(r.q0Coeffs)},
          {"q1Coeffs", CoefficientsJson(r.q1Coeffs)},
          {"q2Coeffs", CoefficientsJson(r.q2Coeffs)},
          {"q3Coeffs", CoefficientsJson(r.q3Coeffs)}};
}

Json Members(const DimQuaternion& r) {
  return {{"time", TextJson(r.time)}, {"relTime", NumberJson(r.relTime)}, {"q0", NumberJson(r.q0)},
          {"q1", NumberJson(r.q1)},   {"q2", NumberJson(r.q2)},           {"q3", NumberJson(r.q3)}};
}

Json Members(const DimQuaternionList& r) {
  return {{"count", r.count},
          {"items", ArrayJson(r.count, r.items, [](const DimQuaternion& q) { return Members(q); })}};
}

Json Members(const DimAttitudes& r) {
  return {{"polynomials", RecordJson(r.polynomials)}, {"list", RecordJson(r.list)}};
}

Json Members(const DimTimeStamp& r) {
  return {{"linePeriod", NumberJson(r.linePeriod)},
          {"referenceTime", TextJson(r.referenceTime)},
          {"referenceLine", NumberJson(r.referenceLine)},
          {"referenceColumn", NumberJson(r.referenceColumn)}};
}

Json Members(const DimInstrumentConfiguration& r) {
  return {{"focalLength", NumberJson(r.focalLength)},
          {"detectorSizeX", NumberJson(r.detectorSizeX)},
          {"detectorSizeY", NumberJson(r.detectorSizeY)}};
}

Json Members(const DimLookAnglePolynomial& r) {
  return {{"xCoeff0", NumberJson(r.xCoeff0)},
          {"xCoeff1", NumberJson(r.xCoeff1)},
          {"yCoeff0", NumberJson(r.yCoeff0)},
          {"yCoeff1", NumberJson(r.yCoeff1)}};
}

Json Members(const DimLookAngles& r) {
  return {
      {"count", r.count},
      {"polynomials", ArrayJson(r.count, r.polynomials, [](const DimLookAnglePolynomial& p) { return Members(p); })}};
}

Json Members(const DimSensorModel& r) {
  return {{"timeStamp", RecordJson(r.timeStamp)},
          {"instrument", RecordJson(r.instrument)},
          {"lookAngles", RecordJson(r.lookAngles)}};
}

Json Members(const DimGeometry& r) {
  return {{"ephemeris", RecordJson(r.ephemeris)},
          {"attitudes", CellJson(r.attitudes)},
          {"sensorModel", RecordJson(r.sensorModel)}};
}

Json Members(const DimData& r) {
  return {{"metadataId", RecordJson(r.metadataId)},
          {"frameVertices", CellJson(r.frameVertices)},
          {"coordRefSys", RecordJson(r.coordRefSys)},
          {"rasterCS", RecordJson(r.rasterCS)},
          {"rasterDimensions", RecordJson(r.rasterDimensions)},
          {"rasterEncoding", RecordJson(r.rasterEncoding)},
          {"sources", RecordJson(r.sources)},
          {"geometry", RecordJson(r.geometry)}};
}

template <class Record>
Json RecordJson(const Record* record) {
  if (record == nullptr) return nullptr;
  return Members(*record);
}

}  // namespace

nlohmann::ordered_json TreeJson(const DimData* tree) { return RecordJson(tree); }

void DropReservedMembers(nlohmann::ordered_json& json) {
  if (json.is_array()) {
    for (Json& item : json) DropReservedMembers(item);
    return;
  }
  if (!json.is_object()) return;
  for (auto member = json.begin(); member != json.end();) {
    if (member.key().rfind("reserved", 0) == 0) {
      member = json.erase(member);
    } else {
      DropReservedMembers(member.value());
      ++member;
    }
  }
}
