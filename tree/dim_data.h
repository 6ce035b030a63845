// The metadata tree of one loaded DIMAP document: plain records on the host heap.
//
// Every record, array, cell and text is a host-heap block of its own, owned by exactly one member
// of exactly one parent. A "cell" is a block that holds nothing but one pointer to a record. An
// array holds exactly its count of records; for a count of 0 it is what the host heap gave for zero
// elements, null or a block.
// Members marked "never filled" belong to the layout only: they stay null or 0.0 in every tree
// the importer builds, and the release walks them all the same. A host only reads a tree: it is
// given back, with the handle that holds it, by pleiadesFreeSensorMetaData.
#ifndef PLEIADES_TREE_DIM_DATA_H
#define PLEIADES_TREE_DIM_DATA_H

#include <stddef.h>
#include <stdint.h>

#include "platform/host_toolkit.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Reserved family: never created by the importer, walked by the release ---------------
typedef struct DimReservedTriple {
  // Holds its numbers inline and owns nothing further, so it ends the chain that runs from group A
  // through the nested record and the leaf.
  double value1, value2, value3;
} DimReservedTriple;

// The triple is a separate block reachable only through this record, so its pointer has to be read
// before the leaf itself is given back.
typedef struct DimReservedLeaf {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedTriple* triple;
} DimReservedLeaf;

// Middle link between group A and the leaf; it owns two texts and one leaf, each a block of its
// own.
typedef struct DimReservedNested {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedLeaf* leaf;
} DimReservedNested;

// Used in two ways: as a single block under group A, and as an element of the array in an entry
// list. In the array, the texts are separate blocks but the entry itself is not, so only the array
// as a whole can be freed.
typedef struct DimReservedEntry {
  ZkChar* text1;
  ZkChar* text2;
  double value1;
} DimReservedEntry;

// Owns two independent branches: one entry, and a nested record that leads on to a leaf and a
// triple. Either pointer may be null without saying anything about the other.
typedef struct DimReservedGroupA {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedEntry* entry;
  DimReservedNested* nested;
} DimReservedGroupA;

// The count says how many entries lie side by side in items. A walk must visit each entry's two
// texts before the array goes, because the entries hold the only pointers to them.
typedef struct DimReservedEntryList {
  int32_t count;
  DimReservedEntry* items;
} DimReservedEntryList;

// Reaches its entries through a list record of its own, so there are two blocks, list and array,
// between this record and an entry.
typedef struct DimReservedListOwner {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedEntryList* entryList;
} DimReservedListOwner;

// Top of the longest reserved chain: group B, list owner, entry list, then the array of entries.
typedef struct DimReservedGroupB {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedListOwner* listOwner;
} DimReservedGroupB;

// Four separately owned texts and no further records; a projection holds the pointer to this one.
typedef struct DimReservedTexts {
  ZkChar* text1;
  ZkChar* text2;
  ZkChar* text3;
  ZkChar* text4;
} DimReservedTexts;

// Ends the chain under group C. Its three texts are owned blocks, while the number lies inline.
typedef struct DimReservedDetail {
  ZkChar* text1;
  ZkChar* text2;
  ZkChar* text3;
  double value1;
} DimReservedDetail;

// Hangs from the coordinate reference system, beside the projection and not below it.
typedef struct DimReservedGroupC {
  ZkChar* text1;
  ZkChar* text2;
  ZkChar* text3;
  DimReservedDetail* detail;
} DimReservedGroupC;

// ---- Sections ----------------------------------------------------------------------------
typedef struct DimMetadataId {
  ZkChar* reservedText;  // never filled
  ZkChar* profile;       // "PHR_SENSOR" or "PNEO_SENSOR"
} DimMetadataId;

// Only inline numbers, so an array of vertices is one block with nothing to free per element.
typedef struct DimFrameVertex {
  double lon, lat, row, col;
} DimFrameVertex;

// The count and the array belong together: a change to one without the other makes a walk run past
// the block or miss vertices. Holders reach this record through a cell, so a reader follows one
// pointer more than for a plain section.
typedef struct DimFrameVertices {
  int32_t count;
  DimFrameVertex* vertices;
} DimFrameVertices;

// The three filled texts come first and the three reserved groups after them, so the reserved
// pointers cannot be dropped without changing the record's size.
typedef struct DimProjection {
  ZkChar* projType;
  ZkChar* projName;  // name the projection engine gives for projCode
  ZkChar* projCode;
  DimReservedGroupA* reservedGroupA;  // never filled
  DimReservedGroupB* reservedGroupB;  // never filled
  DimReservedTexts* reservedTexts;    // never filled
} DimProjection;

// Holds two separate subtrees. The reserved one is null in imported trees, so a reader has to test
// it before following it.
typedef struct DimCoordRefSys {
  DimProjection* projection;
  DimReservedGroupC* reservedGroupC;  // never filled
} DimCoordRefSys;

typedef struct DimRasterCS {
  ZkChar* reservedText;  // never filled
  int32_t pixelOrigin;
} DimRasterCS;

// Counts are stored as doubles, which hold whole numbers exactly up to 2^53. Making them int32_t
// would shrink the record from 24 to 12 bytes and move the second and third members.
typedef struct DimRasterDimensions {
  double nCols, nRows, nBands;  // whole numbers
} DimRasterDimensions;

// Two members have different widths from what their meaning suggests: nBits is a 4-byte integer,
// while skipBytes is a double.
typedef struct DimRasterEncoding {
  ZkChar* dataType;
  int32_t nBits;
  ZkChar* byteOrder;
  ZkChar* bandsLayout;
  double skipBytes;
} DimRasterEncoding;

// Only the imaging mode and the two angles carry data. The reserved members between and around
// them hold those three at their offsets, so their order matters even though their contents stay
// empty.
typedef struct DimSceneSource {
  ZkChar* reservedText1;  // never filled
  ZkChar* reservedText2;  // never filled
  ZkChar* reservedText3;  // never filled
  ZkChar* reservedText4;  // never filled
  ZkChar* imagingMode;
  ZkChar* reservedText5;  // never filled
  double reservedValue1;  // never filled
  double incidenceAngle;
  double viewingAngleAcrossTrack;
  double reservedValue2;  // never filled
  double reservedValue3;  // never filled
  double reservedValue4;  // never filled
  double reservedValue5;  // never filled
  ZkChar* reservedText6;  // never filled
} DimSceneSource;

// The frame vertices here are a different cell from the one in the root record. This one stays
// null, so a reader who wants the footprint has to take the root's.
typedef struct DimSourceInformation {
  ZkChar* reservedText1;             // never filled
  ZkChar* reservedText2;             // never filled
  ZkChar* reservedText3;             // never filled
  DimFrameVertices** frameVertices;  // cell; never filled
  DimSceneSource* sceneSource;
} DimSourceInformation;

// Still an array with a count, so a walk should loop over count instead of assuming a single
// block.
typedef struct DimSources {
  int32_t count;  // 1 in every tree
  DimSourceInformation* items;
} DimSources;

// The record mixes one owned text with inline numbers. Copying a point by value copies the pointer
// to its time as well, and the copy does not own that text.
typedef struct DimEphemerisPoint {
  ZkChar* time;
  double relTime;  // seconds from the reference time
  double posX, posY, posZ;
  double velX, velY, velZ;
} DimEphemerisPoint;

// The points lie side by side in one block, 64 bytes apart, and each still has its own time text
// to be released first.
typedef struct DimEphemerisPoints {
  int32_t count;
  DimEphemerisPoint* points;
} DimEphemerisPoints;

// The filled member comes last, after three reserved numbers, so the points pointer is found at
// offset 24 and not at the start.
typedef struct DimEphemeris {
  double reservedValue1;  // never filled
  double reservedValue2;  // never filled
  double reservedValue3;  // never filled
  DimEphemerisPoints* points;
} DimEphemeris;

// All coefficients are inline: each component has six slots whatever the order says, so the record
// is a single block with no children. More than six coefficients would need a wider array, and
// that would move every component after it.
typedef struct DimQuaternionPolynomials {
  double offset;
  double scale;
  int32_t order;
  double q0Coeffs[6];
  double q1Coeffs[6];
  double q2Coeffs[6];
  double q3Coeffs[6];
} DimQuaternionPolynomials;

// Unlike the polynomial form, each sample carries its own time, both as owned text and as a
// number.
typedef struct DimQuaternion {
  ZkChar* time;
  double relTime;  // seconds from the reference time
  double q0, q1, q2, q3;
} DimQuaternion;

// Same shape as the ephemeris points: one array block, plus one time text for each element.
typedef struct DimQuaternionList {
  int32_t count;
  DimQuaternion* items;
} DimQuaternionList;

// Exactly one of the two is set in every tree.
typedef struct DimAttitudes {
  // A reader tells which form the document used by testing which pointer is not null; there is no
  // separate tag.
  DimQuaternionPolynomials* polynomials;
  DimQuaternionList* list;
} DimAttitudes;

// The text pointer sits between the period and the reference position, so the numbers are not one
// contiguous run and cannot be read as an array of doubles.
typedef struct DimTimeStamp {
  double linePeriod;
  ZkChar* referenceTime;
  double referenceLine;
  double referenceColumn;
} DimTimeStamp;

typedef struct DimInstrumentConfiguration {
  double focalLength, detectorSizeX, detectorSizeY;
} DimInstrumentConfiguration;

// Two linear polynomials, constant term first: a value is coeff0 plus coeff1 times the column
// index.
typedef struct DimLookAnglePolynomial {
  double xCoeff0, xCoeff1, yCoeff0, yCoeff1;
} DimLookAnglePolynomial;

// The polynomials are an array block even for one element, so the count governs both reading and
// release.
typedef struct DimLookAngles {
  int32_t count;  // 1 in every tree
  DimLookAnglePolynomial* polynomials;
} DimLookAngles;

// Groups three separately allocated sections; freeing this record alone would lose all of them.
typedef struct DimSensorModel {
  DimTimeStamp* timeStamp;
  DimInstrumentConfiguration* instrument;
  DimLookAngles* lookAngles;
} DimSensorModel;

// The attitudes go through a cell while its neighbours are direct pointers. A reader dereferences
// twice, and a release has the attitudes record and then the cell to free.
typedef struct DimGeometry {
  DimEphemeris* ephemeris;
  DimAttitudes** attitudes;  // cell
  DimSensorModel* sensorModel;
} DimGeometry;

// Root of the tree. Each of its eight members leads to a separate subtree with no sharing between
// them, so the subtrees can be released in any order as long as each goes before the root.
typedef struct DimData {
  DimMetadataId* metadataId;
  DimFrameVertices** frameVertices;  // cell
  DimCoordRefSys* coordRefSys;
  DimRasterCS* rasterCS;
  DimRasterDimensions* rasterDimensions;
  DimRasterEncoding* rasterEncoding;
  DimSources* sources;
  DimGeometry* geometry;
} DimData;

#ifdef __cplusplus
}  // extern "C"
#endif

// ---- The layout the host reads (x86-64, LP64), pinned member by member -------------------
// Checked by every includer, C or C++: a change to a record fails to build here before it can
// reach a host.
#ifdef __cplusplus
#define PLEIADES_DIM_LAYOUT(condition) static_assert(condition, #condition)
#else
// C spells the same compile-time check differently; #condition puts the failed expression itself
// into the message.
#define PLEIADES_DIM_LAYOUT(condition) _Static_assert(condition, #condition)
#endif

// Sizes are checked as well as offsets because tail padding or a member added at the end would
// leave the existing offsets unchanged, yet alter the stride of an array.
PLEIADES_DIM_LAYOUT(sizeof(DimReservedTriple) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTriple, value1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTriple, value2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTriple, value3) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedLeaf) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedLeaf, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedLeaf, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedLeaf, triple) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedNested) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedNested, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedNested, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedNested, leaf) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedEntry) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedEntry, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedEntry, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedEntry, value1) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedGroupA) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupA, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupA, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupA, entry) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupA, nested) == 0x018);

// Four bytes of count, four of padding to align the pointer, then eight of pointer: 16 in all. The
// other count-and-array records follow the same sum.
PLEIADES_DIM_LAYOUT(sizeof(DimReservedEntryList) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedEntryList, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedEntryList, items) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedListOwner) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedListOwner, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedListOwner, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedListOwner, entryList) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedGroupB) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupB, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupB, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupB, listOwner) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedTexts) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTexts, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTexts, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTexts, text3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedTexts, text4) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedDetail) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedDetail, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedDetail, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedDetail, text3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedDetail, value1) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimReservedGroupC) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupC, text1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupC, text2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupC, text3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimReservedGroupC, detail) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimMetadataId) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimMetadataId, reservedText) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimMetadataId, profile) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimFrameVertex) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertex, lon) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertex, lat) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertex, row) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertex, col) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimFrameVertices) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertices, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimFrameVertices, vertices) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimProjection) == 48);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, projType) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, projName) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, projCode) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, reservedGroupA) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, reservedGroupB) == 0x020);
PLEIADES_DIM_LAYOUT(offsetof(DimProjection, reservedTexts) == 0x028);

PLEIADES_DIM_LAYOUT(sizeof(DimCoordRefSys) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimCoordRefSys, projection) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimCoordRefSys, reservedGroupC) == 0x008);

// The 4-byte origin ends at offset 12, and tail padding brings the size up to 16, a multiple of
// the pointer's alignment.
PLEIADES_DIM_LAYOUT(sizeof(DimRasterCS) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterCS, reservedText) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterCS, pixelOrigin) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimRasterDimensions) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterDimensions, nCols) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterDimensions, nRows) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterDimensions, nBands) == 0x010);

// nBits fills offsets 8 to 11 and padding fills 12 to 15, which is why byteOrder starts at 16.
PLEIADES_DIM_LAYOUT(sizeof(DimRasterEncoding) == 40);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterEncoding, dataType) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterEncoding, nBits) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterEncoding, byteOrder) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterEncoding, bandsLayout) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimRasterEncoding, skipBytes) == 0x020);

// Fourteen members of eight bytes each make 112, with no padding.
PLEIADES_DIM_LAYOUT(sizeof(DimSceneSource) == 112);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText4) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, imagingMode) == 0x020);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText5) == 0x028);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedValue1) == 0x030);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, incidenceAngle) == 0x038);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, viewingAngleAcrossTrack) == 0x040);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedValue2) == 0x048);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedValue3) == 0x050);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedValue4) == 0x058);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedValue5) == 0x060);
PLEIADES_DIM_LAYOUT(offsetof(DimSceneSource, reservedText6) == 0x068);

// Five pointers make 40, which is also the step between elements of the sources array.
PLEIADES_DIM_LAYOUT(sizeof(DimSourceInformation) == 40);
PLEIADES_DIM_LAYOUT(offsetof(DimSourceInformation, reservedText1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimSourceInformation, reservedText2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimSourceInformation, reservedText3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimSourceInformation, frameVertices) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimSourceInformation, sceneSource) == 0x020);

PLEIADES_DIM_LAYOUT(sizeof(DimSources) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimSources, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimSources, items) == 0x008);

// One pointer and seven doubles: 8 + 56 = 64.
PLEIADES_DIM_LAYOUT(sizeof(DimEphemerisPoint) == 64);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, time) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, relTime) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, posX) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, posY) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, posZ) == 0x020);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, velX) == 0x028);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, velY) == 0x030);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoint, velZ) == 0x038);

PLEIADES_DIM_LAYOUT(sizeof(DimEphemerisPoints) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoints, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemerisPoints, points) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimEphemeris) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemeris, reservedValue1) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemeris, reservedValue2) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemeris, reservedValue3) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimEphemeris, points) == 0x018);

// Two doubles, a 4-byte order and 4 bytes of padding take 24 bytes; four arrays of 6 x 8 = 48
// bytes follow, giving 24 + 192 = 216.
PLEIADES_DIM_LAYOUT(sizeof(DimQuaternionPolynomials) == 216);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, offset) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, scale) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, order) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, q0Coeffs) == 0x018);
// Each array starts 48 bytes (0x30) after the one before: 0x18, 0x48, 0x78, 0xa8.
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, q1Coeffs) == 0x048);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, q2Coeffs) == 0x078);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionPolynomials, q3Coeffs) == 0x0a8);

// A pointer, the relative time and four components: 6 x 8 = 48.
PLEIADES_DIM_LAYOUT(sizeof(DimQuaternion) == 48);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, time) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, relTime) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, q0) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, q1) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, q2) == 0x020);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternion, q3) == 0x028);

PLEIADES_DIM_LAYOUT(sizeof(DimQuaternionList) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionList, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimQuaternionList, items) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimAttitudes) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimAttitudes, polynomials) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimAttitudes, list) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimTimeStamp) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimTimeStamp, linePeriod) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimTimeStamp, referenceTime) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimTimeStamp, referenceLine) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimTimeStamp, referenceColumn) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimInstrumentConfiguration) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimInstrumentConfiguration, focalLength) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimInstrumentConfiguration, detectorSizeX) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimInstrumentConfiguration, detectorSizeY) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimLookAnglePolynomial) == 32);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAnglePolynomial, xCoeff0) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAnglePolynomial, xCoeff1) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAnglePolynomial, yCoeff0) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAnglePolynomial, yCoeff1) == 0x018);

PLEIADES_DIM_LAYOUT(sizeof(DimLookAngles) == 16);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAngles, count) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimLookAngles, polynomials) == 0x008);

PLEIADES_DIM_LAYOUT(sizeof(DimSensorModel) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimSensorModel, timeStamp) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimSensorModel, instrument) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimSensorModel, lookAngles) == 0x010);

PLEIADES_DIM_LAYOUT(sizeof(DimGeometry) == 24);
PLEIADES_DIM_LAYOUT(offsetof(DimGeometry, ephemeris) == 0x000);
// The offset is the same for a cell as for a direct pointer, so this check would not notice a lost
// level of indirection; the member's type has to be kept by hand.
PLEIADES_DIM_LAYOUT(offsetof(DimGeometry, attitudes) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimGeometry, sensorModel) == 0x010);

// Eight pointers of eight bytes. A new section would change this size, and one placed anywhere but
// at the end would also move the sections after it.
PLEIADES_DIM_LAYOUT(sizeof(DimData) == 64);
PLEIADES_DIM_LAYOUT(offsetof(DimData, metadataId) == 0x000);
PLEIADES_DIM_LAYOUT(offsetof(DimData, frameVertices) == 0x008);
PLEIADES_DIM_LAYOUT(offsetof(DimData, coordRefSys) == 0x010);
PLEIADES_DIM_LAYOUT(offsetof(DimData, rasterCS) == 0x018);
PLEIADES_DIM_LAYOUT(offsetof(DimData, rasterDimensions) == 0x020);
PLEIADES_DIM_LAYOUT(offsetof(DimData, rasterEncoding) == 0x028);
PLEIADES_DIM_LAYOUT(offsetof(DimData, sources) == 0x030);
PLEIADES_DIM_LAYOUT(offsetof(DimData, geometry) == 0x038);

#undef PLEIADES_DIM_LAYOUT

#endif  // PLEIADES_TREE_DIM_DATA_H
