// The metadata tree of one loaded DIMAP document: plain records on the host heap.
//
// Every record, array, cell and text is a host-heap block of its own, owned by exactly one member
// of exactly one parent. A "cell" is a block that holds nothing but one pointer to a record.
// Members marked "never filled" belong to the layout only: they stay null or 0.0 in every tree
// the importer builds, and the release walks them all the same. A host only reads a tree: it is
// given back, with the handle that holds it, by pleiadesFreeSensorMetaData.
#ifndef PLEIADES_TREE_DIM_DATA_H
#define PLEIADES_TREE_DIM_DATA_H

#include <stdint.h>

#include "platform/host_toolkit.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Reserved family: never created by the importer, walked by the release ---------------
typedef struct DimReservedTriple {
  double value1, value2, value3;
} DimReservedTriple;

typedef struct DimReservedLeaf {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedTriple* triple;
} DimReservedLeaf;

typedef struct DimReservedNested {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedLeaf* leaf;
} DimReservedNested;

typedef struct DimReservedEntry {
  ZkChar* text1;
  ZkChar* text2;
  double value1;
} DimReservedEntry;

typedef struct DimReservedGroupA {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedEntry* entry;
  DimReservedNested* nested;
} DimReservedGroupA;

typedef struct DimReservedEntryList {
  int32_t count;
  DimReservedEntry* items;
} DimReservedEntryList;

typedef struct DimReservedListOwner {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedEntryList* entryList;
} DimReservedListOwner;

typedef struct DimReservedGroupB {
  ZkChar* text1;
  ZkChar* text2;
  DimReservedListOwner* listOwner;
} DimReservedGroupB;

typedef struct DimReservedTexts {
  ZkChar* text1;
  ZkChar* text2;
  ZkChar* text3;
  ZkChar* text4;
} DimReservedTexts;

typedef struct DimReservedDetail {
  ZkChar* text1;
  ZkChar* text2;
  ZkChar* text3;
  double value1;
} DimReservedDetail;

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

typedef struct DimFrameVertex {
  double lon, lat, row, col;
} DimFrameVertex;

typedef struct DimFrameVertices {
  int32_t count;
  DimFrameVertex* vertices;
} DimFrameVertices;

typedef struct DimProjection {
  ZkChar* projType;
  ZkChar* projName;  // name the projection engine gives for projCode
  ZkChar* projCode;
  DimReservedGroupA* reservedGroupA;  // never filled
  DimReservedGroupB* reservedGroupB;  // never filled
  DimReservedTexts* reservedTexts;    // never filled
} DimProjection;

typedef struct DimCoordRefSys {
  DimProjection* projection;
  DimReservedGroupC* reservedGroupC;  // never filled
} DimCoordRefSys;

typedef struct DimRasterCS {
  ZkChar* reservedText;  // never filled
  int32_t pixelOrigin;
} DimRasterCS;

typedef struct DimRasterDimensions {
  double nCols, nRows, nBands;  // whole numbers
} DimRasterDimensions;

typedef struct DimRasterEncoding {
  ZkChar* dataType;
  int32_t nBits;
  ZkChar* byteOrder;
  ZkChar* bandsLayout;
  double skipBytes;
} DimRasterEncoding;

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

typedef struct DimSourceInformation {
  ZkChar* reservedText1;             // never filled
  ZkChar* reservedText2;             // never filled
  ZkChar* reservedText3;             // never filled
  DimFrameVertices** frameVertices;  // cell; never filled
  DimSceneSource* sceneSource;
} DimSourceInformation;

typedef struct DimSources {
  int32_t count;  // 1 in every tree
  DimSourceInformation* items;
} DimSources;

typedef struct DimEphemerisPoint {
  ZkChar* time;
  double relTime;  // seconds from the reference time
  double posX, posY, posZ;
  double velX, velY, velZ;
} DimEphemerisPoint;

typedef struct DimEphemerisPoints {
  int32_t count;
  DimEphemerisPoint* points;
} DimEphemerisPoints;

typedef struct DimEphemeris {
  double reservedValue1;  // never filled
  double reservedValue2;  // never filled
  double reservedValue3;  // never filled
  DimEphemerisPoints* points;
} DimEphemeris;

typedef struct DimQuaternionPolynomials {
  double offset;
  double scale;
  int32_t order;
  double q0Coeffs[6];
  double q1Coeffs[6];
  double q2Coeffs[6];
  double q3Coeffs[6];
} DimQuaternionPolynomials;

typedef struct DimQuaternion {
  ZkChar* time;
  double relTime;  // seconds from the reference time
  double q0, q1, q2, q3;
} DimQuaternion;

typedef struct DimQuaternionList {
  int32_t count;
  DimQuaternion* items;
} DimQuaternionList;

// Exactly one of the two is set in every tree.
typedef struct DimAttitudes {
  DimQuaternionPolynomials* polynomials;
  DimQuaternionList* list;
} DimAttitudes;

typedef struct DimTimeStamp {
  double linePeriod;
  ZkChar* referenceTime;
  double referenceLine;
  double referenceColumn;
} DimTimeStamp;

typedef struct DimInstrumentConfiguration {
  double focalLength, detectorSizeX, detectorSizeY;
} DimInstrumentConfiguration;

typedef struct DimLookAnglePolynomial {
  double xCoeff0, xCoeff1, yCoeff0, yCoeff1;
} DimLookAnglePolynomial;

typedef struct DimLookAngles {
  int32_t count;  // 1 in every tree
  DimLookAnglePolynomial* polynomials;
} DimLookAngles;

typedef struct DimSensorModel {
  DimTimeStamp* timeStamp;
  DimInstrumentConfiguration* instrument;
  DimLookAngles* lookAngles;
} DimSensorModel;

typedef struct DimGeometry {
  DimEphemeris* ephemeris;
  DimAttitudes** attitudes;  // cell
  DimSensorModel* sensorModel;
} DimGeometry;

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

#endif  // PLEIADES_TREE_DIM_DATA_H
