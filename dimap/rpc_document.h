// The coefficients of an RPC document (METADATA_SUBPROFILE RPC): the ground-to-image rational
// functions of the NITF RPC00B form with their offsets, scales and validity domains, as the
// ground segment delivers them beside a PHR or PNEO product (RPC_*.XML).
//
// Two layouts are read: Global_RFM/GroundtoImage_Values with RFM_Validity's
// GroundtoImage_Validity_Domain and ImagetoGround_Validity_Domain (PNEO, and later PHR
// deliveries), and Global_RFM/Inverse_Model with Inverse_Model_Validity_Domain and
// Direct_Model_Validity_Domain (earlier PHR deliveries). The pixel numbers are the document's
// own: what they count from depends on the profile, and this reader does not change them.
#ifndef PLEIADES_DIMAP_RPC_DOCUMENT_H
#define PLEIADES_DIMAP_RPC_DOCUMENT_H

#include <array>
#include <string>
#include <string_view>

#include "platform/dimap_library.h"

namespace zkdimap {

struct RpcCoefficients {
  std::string profile;                                                     // METADATA_PROFILE: PHR_SENSOR, PNEO_SENSOR
  double lineOff = 0, sampOff = 0, latOff = 0, lonOff = 0, heightOff = 0;  // pixels, degrees, metres
  double lineScale = 0, sampScale = 0, latScale = 0, lonScale = 0, heightScale = 0;
  // Coefficients as COEFF_1..COEFF_20 number them: element k is COEFF_(k+1).
  std::array<double, 20> lineNum{}, lineDen{}, sampNum{}, sampDen{};
  // Ground to image validity: longitude and latitude (degrees).
  double firstLon = 0, firstLat = 0, lastLon = 0, lastLat = 0;
  // Image to ground validity: columns and rows in the document's pixel numbering.
  double firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
};

// Reads the RPC document whose bytes are given; name is the file as messages call it. The library
// opens no file for it: the caller reads the bytes, as it reads every file it is given. Numbers are
// read the same whatever the process locale. Throws std::runtime_error naming the file, the element
// and what is wrong with it (not well-formed, not an RPC document, missing, not a number).
ZKDIMAP_API RpcCoefficients ReadRpcDocument(std::string_view bytes, const std::string& name);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_RPC_DOCUMENT_H
