// Coordinate reference system codes as the rest of the system takes them.
#ifndef PLEIADES_DIMAP_CRS_CODE_H
#define PLEIADES_DIMAP_CRS_CODE_H

#include <string>
#include <string_view>

namespace zkdimap {

// "epsg:N" for an EPSG code written as a URN (urn:ogc:def:crs:EPSG::N, also with a version between
// the last two colons) or as EPSG:N (letters in any case); any other code unchanged.
std::string NormalisedCrsCode(std::string_view code);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_CRS_CODE_H
