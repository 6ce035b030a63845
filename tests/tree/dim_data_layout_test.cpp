// The records' binary layout, which the host reads, pinned member by member; and the member lists of
// tree/dim_data_members.h against it: each list in declaration order, its never-filled marks where
// the names say so.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "tree/dim_data.h"
#include "tree/dim_data_members.h"

namespace {

// ---- The layout the host reads (x86-64) ---------------------------------------------------------

static_assert(sizeof(DimReservedTriple) == 24);
static_assert(offsetof(DimReservedTriple, value1) == 0x000);
static_assert(offsetof(DimReservedTriple, value2) == 0x008);
static_assert(offsetof(DimReservedTriple, value3) == 0x010);

static_assert(sizeof(DimReservedLeaf) == 24);
static_assert(offsetof(DimReservedLeaf, text1) == 0x000);
static_assert(offsetof(DimReservedLeaf, text2) == 0x008);
static_assert(offsetof(DimReservedLeaf, triple) == 0x010);

static_assert(sizeof(DimReservedNested) == 24);
static_assert(offsetof(DimReservedNested, text1) == 0x000);
static_assert(offsetof(DimReservedNested, text2) == 0x008);
static_assert(offsetof(DimReservedNested, leaf) == 0x010);

static_assert(sizeof(DimReservedEntry) == 24);
static_assert(offsetof(DimReservedEntry, text1) == 0x000);
static_assert(offsetof(DimReservedEntry, text2) == 0x008);
static_assert(offsetof(DimReservedEntry, value1) == 0x010);

static_assert(sizeof(DimReservedGroupA) == 32);
static_assert(offsetof(DimReservedGroupA, text1) == 0x000);
static_assert(offsetof(DimReservedGroupA, text2) == 0x008);
static_assert(offsetof(DimReservedGroupA, entry) == 0x010);
static_assert(offsetof(DimReservedGroupA, nested) == 0x018);

static_assert(sizeof(DimReservedEntryList) == 16);
static_assert(offsetof(DimReservedEntryList, count) == 0x000);
static_assert(offsetof(DimReservedEntryList, items) == 0x008);

static_assert(sizeof(DimReservedListOwner) == 24);
static_assert(offsetof(DimReservedListOwner, text1) == 0x000);
static_assert(offsetof(DimReservedListOwner, text2) == 0x008);
static_assert(offsetof(DimReservedListOwner, entryList) == 0x010);

static_assert(sizeof(DimReservedGroupB) == 24);
static_assert(offsetof(DimReservedGroupB, text1) == 0x000);
static_assert(offsetof(DimReservedGroupB, text2) == 0x008);
static_assert(offsetof(DimReservedGroupB, listOwner) == 0x010);

static_assert(sizeof(DimReservedTexts) == 32);
static_assert(offsetof(DimReservedTexts, text1) == 0x000);
static_assert(offsetof(DimReservedTexts, text2) == 0x008);
static_assert(offsetof(DimReservedTexts, text3) == 0x010);
static_assert(offsetof(DimReservedTexts, text4) == 0x018);

static_assert(sizeof(DimReservedDetail) == 32);
static_assert(offsetof(DimReservedDetail, text1) == 0x000);
static_assert(offsetof(DimReservedDetail, text2) == 0x008);
static_assert(offsetof(DimReservedDetail, text3) == 0x010);
static_assert(offsetof(DimReservedDetail, value1) == 0x018);

static_assert(sizeof(DimReservedGroupC) == 32);
static_assert(offsetof(DimReservedGroupC, text1) == 0x000);
static_assert(offsetof(DimReservedGroupC, text2) == 0x008);
static_assert(offsetof(DimReservedGroupC, text3) == 0x010);
static_assert(offsetof(DimReservedGroupC, detail) == 0x018);

static_assert(sizeof(DimMetadataId) == 16);
static_assert(offsetof(DimMetadataId, reservedText) == 0x000);
static_assert(offsetof(DimMetadataId, profile) == 0x008);

static_assert(sizeof(DimFrameVertex) == 32);
static_assert(offsetof(DimFrameVertex, lon) == 0x000);
static_assert(offsetof(DimFrameVertex, lat) == 0x008);
static_assert(offsetof(DimFrameVertex, row) == 0x010);
static_assert(offsetof(DimFrameVertex, col) == 0x018);

static_assert(sizeof(DimFrameVertices) == 16);
static_assert(offsetof(DimFrameVertices, count) == 0x000);
static_assert(offsetof(DimFrameVertices, vertices) == 0x008);

static_assert(sizeof(DimProjection) == 48);
static_assert(offsetof(DimProjection, projType) == 0x000);
static_assert(offsetof(DimProjection, projName) == 0x008);
static_assert(offsetof(DimProjection, projCode) == 0x010);
static_assert(offsetof(DimProjection, reservedGroupA) == 0x018);
static_assert(offsetof(DimProjection, reservedGroupB) == 0x020);
static_assert(offsetof(DimProjection, reservedTexts) == 0x028);

static_assert(sizeof(DimCoordRefSys) == 16);
static_assert(offsetof(DimCoordRefSys, projection) == 0x000);
static_assert(offsetof(DimCoordRefSys, reservedGroupC) == 0x008);

static_assert(sizeof(DimRasterCS) == 16);
static_assert(offsetof(DimRasterCS, reservedText) == 0x000);
static_assert(offsetof(DimRasterCS, pixelOrigin) == 0x008);

static_assert(sizeof(DimRasterDimensions) == 24);
static_assert(offsetof(DimRasterDimensions, nCols) == 0x000);
static_assert(offsetof(DimRasterDimensions, nRows) == 0x008);
static_assert(offsetof(DimRasterDimensions, nBands) == 0x010);

static_assert(sizeof(DimRasterEncoding) == 40);
static_assert(offsetof(DimRasterEncoding, dataType) == 0x000);
static_assert(offsetof(DimRasterEncoding, nBits) == 0x008);
static_assert(offsetof(DimRasterEncoding, byteOrder) == 0x010);
static_assert(offsetof(DimRasterEncoding, bandsLayout) == 0x018);
static_assert(offsetof(DimRasterEncoding, skipBytes) == 0x020);

static_assert(sizeof(DimSceneSource) == 112);
static_assert(offsetof(DimSceneSource, reservedText1) == 0x000);
static_assert(offsetof(DimSceneSource, reservedText2) == 0x008);
static_assert(offsetof(DimSceneSource, reservedText3) == 0x010);
static_assert(offsetof(DimSceneSource, reservedText4) == 0x018);
static_assert(offsetof(DimSceneSource, imagingMode) == 0x020);
static_assert(offsetof(DimSceneSource, reservedText5) == 0x028);
static_assert(offsetof(DimSceneSource, reservedValue1) == 0x030);
static_assert(offsetof(DimSceneSource, incidenceAngle) == 0x038);
static_assert(offsetof(DimSceneSource, viewingAngleAcrossTrack) == 0x040);
static_assert(offsetof(DimSceneSource, reservedValue2) == 0x048);
static_assert(offsetof(DimSceneSource, reservedValue3) == 0x050);
static_assert(offsetof(DimSceneSource, reservedValue4) == 0x058);
static_assert(offsetof(DimSceneSource, reservedValue5) == 0x060);
static_assert(offsetof(DimSceneSource, reservedText6) == 0x068);

static_assert(sizeof(DimSourceInformation) == 40);
static_assert(offsetof(DimSourceInformation, reservedText1) == 0x000);
static_assert(offsetof(DimSourceInformation, reservedText2) == 0x008);
static_assert(offsetof(DimSourceInformation, reservedText3) == 0x010);
static_assert(offsetof(DimSourceInformation, frameVertices) == 0x018);
static_assert(offsetof(DimSourceInformation, sceneSource) == 0x020);

static_assert(sizeof(DimSources) == 16);
static_assert(offsetof(DimSources, count) == 0x000);
static_assert(offsetof(DimSources, items) == 0x008);

static_assert(sizeof(DimEphemerisPoint) == 64);
static_assert(offsetof(DimEphemerisPoint, time) == 0x000);
static_assert(offsetof(DimEphemerisPoint, relTime) == 0x008);
static_assert(offsetof(DimEphemerisPoint, posX) == 0x010);
static_assert(offsetof(DimEphemerisPoint, posY) == 0x018);
static_assert(offsetof(DimEphemerisPoint, posZ) == 0x020);
static_assert(offsetof(DimEphemerisPoint, velX) == 0x028);
static_assert(offsetof(DimEphemerisPoint, velY) == 0x030);
static_assert(offsetof(DimEphemerisPoint, velZ) == 0x038);

static_assert(sizeof(DimEphemerisPoints) == 16);
static_assert(offsetof(DimEphemerisPoints, count) == 0x000);
static_assert(offsetof(DimEphemerisPoints, points) == 0x008);

static_assert(sizeof(DimEphemeris) == 32);
static_assert(offsetof(DimEphemeris, reservedValue1) == 0x000);
static_assert(offsetof(DimEphemeris, reservedValue2) == 0x008);
static_assert(offsetof(DimEphemeris, reservedValue3) == 0x010);
static_assert(offsetof(DimEphemeris, points) == 0x018);

static_assert(sizeof(DimQuaternionPolynomials) == 216);
static_assert(offsetof(DimQuaternionPolynomials, offset) == 0x000);
static_assert(offsetof(DimQuaternionPolynomials, scale) == 0x008);
static_assert(offsetof(DimQuaternionPolynomials, order) == 0x010);
static_assert(offsetof(DimQuaternionPolynomials, q0Coeffs) == 0x018);
static_assert(offsetof(DimQuaternionPolynomials, q1Coeffs) == 0x048);
static_assert(offsetof(DimQuaternionPolynomials, q2Coeffs) == 0x078);
static_assert(offsetof(DimQuaternionPolynomials, q3Coeffs) == 0x0a8);

static_assert(sizeof(DimQuaternion) == 48);
static_assert(offsetof(DimQuaternion, time) == 0x000);
static_assert(offsetof(DimQuaternion, relTime) == 0x008);
static_assert(offsetof(DimQuaternion, q0) == 0x010);
static_assert(offsetof(DimQuaternion, q1) == 0x018);
static_assert(offsetof(DimQuaternion, q2) == 0x020);
static_assert(offsetof(DimQuaternion, q3) == 0x028);

static_assert(sizeof(DimQuaternionList) == 16);
static_assert(offsetof(DimQuaternionList, count) == 0x000);
static_assert(offsetof(DimQuaternionList, items) == 0x008);

static_assert(sizeof(DimAttitudes) == 16);
static_assert(offsetof(DimAttitudes, polynomials) == 0x000);
static_assert(offsetof(DimAttitudes, list) == 0x008);

static_assert(sizeof(DimTimeStamp) == 32);
static_assert(offsetof(DimTimeStamp, linePeriod) == 0x000);
static_assert(offsetof(DimTimeStamp, referenceTime) == 0x008);
static_assert(offsetof(DimTimeStamp, referenceLine) == 0x010);
static_assert(offsetof(DimTimeStamp, referenceColumn) == 0x018);

static_assert(sizeof(DimInstrumentConfiguration) == 24);
static_assert(offsetof(DimInstrumentConfiguration, focalLength) == 0x000);
static_assert(offsetof(DimInstrumentConfiguration, detectorSizeX) == 0x008);
static_assert(offsetof(DimInstrumentConfiguration, detectorSizeY) == 0x010);

static_assert(sizeof(DimLookAnglePolynomial) == 32);
static_assert(offsetof(DimLookAnglePolynomial, xCoeff0) == 0x000);
static_assert(offsetof(DimLookAnglePolynomial, xCoeff1) == 0x008);
static_assert(offsetof(DimLookAnglePolynomial, yCoeff0) == 0x010);
static_assert(offsetof(DimLookAnglePolynomial, yCoeff1) == 0x018);

static_assert(sizeof(DimLookAngles) == 16);
static_assert(offsetof(DimLookAngles, count) == 0x000);
static_assert(offsetof(DimLookAngles, polynomials) == 0x008);

static_assert(sizeof(DimSensorModel) == 24);
static_assert(offsetof(DimSensorModel, timeStamp) == 0x000);
static_assert(offsetof(DimSensorModel, instrument) == 0x008);
static_assert(offsetof(DimSensorModel, lookAngles) == 0x010);

static_assert(sizeof(DimGeometry) == 24);
static_assert(offsetof(DimGeometry, ephemeris) == 0x000);
static_assert(offsetof(DimGeometry, attitudes) == 0x008);
static_assert(offsetof(DimGeometry, sensorModel) == 0x010);

static_assert(sizeof(DimData) == 64);
static_assert(offsetof(DimData, metadataId) == 0x000);
static_assert(offsetof(DimData, frameVertices) == 0x008);
static_assert(offsetof(DimData, coordRefSys) == 0x010);
static_assert(offsetof(DimData, rasterCS) == 0x018);
static_assert(offsetof(DimData, rasterDimensions) == 0x020);
static_assert(offsetof(DimData, rasterEncoding) == 0x028);
static_assert(offsetof(DimData, sources) == 0x030);
static_assert(offsetof(DimData, geometry) == 0x038);

// ---- The member lists against the records -------------------------------------------------------

namespace members = pleiades::members;

struct ListFault {
  std::string path;  // of the member, as the JSON nests it
  std::string fault;
};

// Walks Record and every record it leads to, noting each member listed out of declaration order and
// each whose never-filled mark disagrees with its name (the host drops members by the "reserved"
// prefix; inside a record reached only through such a member, nothing is marked again).
template <class Record>
void CollectFaults(const std::string& path, std::vector<ListFault>& faults) {
  static const Record object{};
  const auto* base = reinterpret_cast<const char*>(&object);
  std::ptrdiff_t previous = -1;
  members::VisitMembers<Record>([&]<class Description>(const Description& member) {
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(&(object.*member.member)) - base;
    const std::string memberPath = path + "." + std::string(member.name);
    if (offset <= previous) faults.push_back({memberPath, "listed out of declaration order"});
    previous = offset;
    const bool reservedName = member.name.starts_with("reserved");
    const bool never = member.filling == members::kNever;
    if (reservedName && !never) faults.push_back({memberPath, "named reserved but not marked never filled"});
    using Next = typename members::Leads<Description>::type;
    if constexpr (!std::is_void_v<Next>) {
      if (!never) CollectFaults<Next>(memberPath, faults);
    }
  });
}

TEST(DimDataMembers, ListsFollowDeclarationOrderAndNameTheNeverFilled) {
  std::vector<ListFault> faults;
  CollectFaults<DimData>("tree", faults);
  for (const ListFault& fault : faults) ADD_FAILURE() << fault.path << ": " << fault.fault;
}

}  // namespace
