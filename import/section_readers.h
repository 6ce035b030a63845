// The section readers: each copies one section of an open Pleiades or Pleiades Neo document into
// its record of the metadata tree. Strings become new host strings owned by the tree; 32-bit
// integers become doubles where the record holds doubles. Every reader throws std::runtime_error
// on failure (or passes on what the DIMAP library throws); what it already hung into the record
// stays there for the tree's release.
#ifndef PLEIADES_IMPORT_SECTION_READERS_H
#define PLEIADES_IMPORT_SECTION_READERS_H

#include <cstdint>
#include <new>
#include <string>

#include "platform/dimap_library.h"
#include "platform/host_toolkit.h"
#include "tree/dim_data.h"

namespace pleiades {

// A document's text as a new host string (zkdimap_wstos). Throws std::bad_alloc when the heap refuses
// the copy of a text the document holds, so that a load never goes on with a hole where the document
// has a value; the refused copy of an empty text stays null.
inline ZkChar* NewHostText(const std::wstring& text) {
  ZkChar* copy = zkdimap_wstos(text);
  if (copy == nullptr && !text.empty()) throw std::bad_alloc();
  return copy;
}

// Out: the profile of the metadata identification, a new host string (the caller frees it).
void ReadMetadataId(const PleiadesDimapDocument& document, ZkChar*& profile);
// Fills count and a new array of vertices, in document order.
void ReadFrameVertices(const PleiadesDimapDocument& document, DimFrameVertices& vertices);
// Creates the projection in crs.projection, then fills projType, projName and projCode.
void ReadCoordRefSys(const PleiadesDimapDocument& document, DimCoordRefSys& crs);
// Out: the pixel origin of the raster coordinate system.
void ReadRasterCS(const PleiadesDimapDocument& document, int32_t& pixelOrigin);
void ReadRasterDimensions(const PleiadesDimapDocument& document, DimRasterDimensions& dimensions);
void ReadRasterEncoding(const PleiadesDimapDocument& document, DimRasterEncoding& encoding);
void ReadSceneSource(const PleiadesDimapDocument& document, DimSceneSource& source);
void ReadTimeStamp(const PleiadesDimapDocument& document, DimTimeStamp& timeStamp);
void ReadInstrumentConfiguration(const PleiadesDimapDocument& document, DimInstrumentConfiguration& instrument);
// count 1 and the X and Y polynomials of the first look angle; throws "Look angle information
// not available!" when the document has none.
void ReadLookAngles(const PleiadesDimapDocument& document, DimLookAngles& lookAngles);
// Fills count and a new array of points, in document order, relTime left 0; a count of 0 when the
// document has none.
void ReadEphemeris(const PleiadesDimapDocument& document, DimEphemerisPoints& points);
// Sets polynomials when their order is above 0, else list when the quaternion list is not empty,
// else neither.
void ReadAttitudes(const PleiadesDimapDocument& document, DimAttitudes& attitudes);

// In: the coordinate reference system. Out: a new host string with the name of the coordinate
// system the projection engine knows for the code ("epsg:" prefix in any case, or a bare number),
// geographic before projected; null when the code gives no host string. Throws "Invalid epsgCode"
// when the engine knows the number as neither.
ZkChar* ProjectionNameFromCode(const DimapCoordRefSys& crs);

// In: a coordinate-system object of the projection engine. Out: its name as a new host string
// (the unknown-projection name when it is neither projected nor geographic). Throws std::bad_alloc
// when the host heap refuses the copy.
ZkChar* CoordSysName(const ZkCoordSys* coordSys);

}  // namespace pleiades

#endif  // PLEIADES_IMPORT_SECTION_READERS_H
