// What a product document says of its scene that the plug-in does not give: the satellite, the
// processing level, the identifiers, the cloud cover, the acquisition's time range, the sun angles
// and ground sample distances at the scene's centre, and whether its geometry was made with
// atmospheric refraction. The host reads them in the same parse in which it reads the document's
// head, and only when the output shows them; the geometry commands read them with the frame vertices.
#ifndef PLEIADES_HOST_PROGRAM_DOCUMENT_FIELDS_H
#define PLEIADES_HOST_PROGRAM_DOCUMENT_FIELDS_H

#include <optional>
#include <string>

namespace pugi {
class xml_node;
}

// Each member is nothing when the document does not hold it (or, a number, holds no number there).
struct DocumentFields {
  std::optional<std::string> mission;           // Dataset_Sources/.../Strip_Source/MISSION ("PHR", "PNEO")
  std::optional<std::string> missionIndex;      // .../Strip_Source/MISSION_INDEX ("1A", "3")
  std::optional<std::string> processingLevel;   // Processing_Information/Product_Settings/PROCESSING_LEVEL
  std::optional<std::string> productId;         // Dataset_Identification/DATASET_NAME
  std::optional<std::string> jobId;             // Product_Information/Delivery_Identification/JOB_ID
  std::optional<double> cloudCoverage;          // Dataset_Content/CLOUD_COVERAGE, percent
  std::optional<std::string> acquisitionStart;  // Geometric_Data/Refined_Model/Time/Time_Range/START
  std::optional<std::string> acquisitionEnd;    // .../Time_Range/END
  // Of the Use_Area's Located_Geometric_Values whose LOCATION_TYPE is Center:
  std::optional<double> sunAzimuth, sunElevation;       // Solar_Incidences, degrees
  std::optional<double> gsdAlongTrack, gsdAcrossTrack;  // Ground_Sample_Distance, metres
  // Of Processing_Information/Product_Settings/Geometric_Settings, true or false (case ignored):
  std::optional<bool> refraction;     // ATMOSPHERIC_REFRACTION_SETTING: the products made with it
  std::optional<bool> refractionRpc;  // ATMOSPHERIC_REFRACTION_SETTING_RPC: the RPC model fitted with it

  // The satellite as its name is written: MISSION and MISSION_INDEX together ("PHR1B", "PNEO3").
  std::optional<std::string> Satellite() const;

  bool operator==(const DocumentFields&) const = default;
};

// In: the root element (Dimap_Document) of a parsed document, whole or as far as it was read.
// Out: what it holds of the fields.
DocumentFields ReadDocumentFields(const pugi::xml_node& root);

#endif  // PLEIADES_HOST_PROGRAM_DOCUMENT_FIELDS_H
