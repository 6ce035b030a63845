// The host's generic pushbroom-model parameter record and the one function of the
// generic-parameters library that creates it. The record is exchanged with a closed library,
// so its layout is fixed byte for byte; the offsets are checked at compile time below.
#ifndef PLEIADES_PLATFORM_GENERIC_PARAMETERS_LIBRARY_H
#define PLEIADES_PLATFORM_GENERIC_PARAMETERS_LIBRARY_H

#include "platform/host_toolkit.h"

#ifdef __cplusplus
extern "C" {
#endif

// One entry of the sample table: ten doubles, 80 bytes, no padding.
typedef struct GenericSample {
  double relTime;
  double posX, posY, posZ;
  double velX, velY, velZ;
  double angle1, angle2, angle3;
} GenericSample;

typedef struct GenericCorner {
  double lon;
  double lat;
} GenericCorner;

// The record and its three arrays (date, lookAngleCoeffs, samples) are host-heap blocks: whoever
// holds a filled record frees the three with zkmsc_HeapFree, then the record.
typedef struct GenericParameters {
  int32_t dateLength;             // 0x000
  uint8_t libraryBytes004[4];     // 0x004
  ZkChar* date;                   // 0x008
  double referenceSecondsOfDay;   // 0x010
  double linePeriod;              // 0x018
  int32_t columns;                // 0x020
  int32_t rows;                   // 0x024
  double focalLength;             // 0x028
  int32_t lookAngleCoeffCount;    // 0x030
  uint8_t libraryBytes034[4];     // 0x034
  double* lookAngleCoeffs;        // 0x038
  double pixelSize;               // 0x040
  GenericCorner corners[4];       // 0x048
  double pixelToFocalPlane[6];    // 0x088
  double matrix3x3[9];            // 0x0b8
  int32_t sampleCount;            // 0x100
  uint8_t libraryBytes104[4];     // 0x104
  GenericSample* samples;         // 0x108
  uint8_t libraryBytes110[0x18];  // 0x110
  double presetValues[3];         // 0x128
  uint8_t libraryBytes140[0x18];  // 0x140
  int32_t presetInt1;             // 0x158
  int32_t presetInt2;             // 0x15c
  uint8_t libraryBytes160[0x40];  // 0x160: the library's own; the plug-in never writes from here on
} GenericParameters;

// A new, zero-filled record on the host heap; null (with a report in *err) when memory runs out.
ZK_API GenericParameters* zkgop_GenericParametersCreate(ErrorReport** err);

#ifdef __cplusplus
}  // extern "C"
#include <cstddef>
static_assert(sizeof(GenericSample) == 80);
static_assert(offsetof(GenericParameters, dateLength) == 0x000);
static_assert(offsetof(GenericParameters, date) == 0x008);
static_assert(offsetof(GenericParameters, referenceSecondsOfDay) == 0x010);
static_assert(offsetof(GenericParameters, linePeriod) == 0x018);
static_assert(offsetof(GenericParameters, columns) == 0x020);
static_assert(offsetof(GenericParameters, rows) == 0x024);
static_assert(offsetof(GenericParameters, focalLength) == 0x028);
static_assert(offsetof(GenericParameters, lookAngleCoeffCount) == 0x030);
static_assert(offsetof(GenericParameters, lookAngleCoeffs) == 0x038);
static_assert(offsetof(GenericParameters, pixelSize) == 0x040);
static_assert(offsetof(GenericParameters, corners) == 0x048);
static_assert(offsetof(GenericParameters, corners) + 3 * sizeof(GenericCorner) + sizeof(double) == 0x080);
static_assert(offsetof(GenericParameters, pixelToFocalPlane) == 0x088);
static_assert(offsetof(GenericParameters, matrix3x3) == 0x0b8);
static_assert(offsetof(GenericParameters, sampleCount) == 0x100);
static_assert(offsetof(GenericParameters, samples) == 0x108);
static_assert(offsetof(GenericParameters, presetValues) == 0x128);
static_assert(offsetof(GenericParameters, presetInt1) == 0x158);
static_assert(offsetof(GenericParameters, presetInt2) == 0x15c);
static_assert(offsetof(GenericParameters, libraryBytes160) == 0x160);
#endif

#endif  // PLEIADES_PLATFORM_GENERIC_PARAMETERS_LIBRARY_H
