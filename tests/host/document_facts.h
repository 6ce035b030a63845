// Values of a DIMAP document read straight from its XML with pugixml, apart from the plug-in's own
// reading, so that what pleiades-host prints can be checked against the document itself.
#ifndef PLEIADES_TESTS_HOST_DOCUMENT_FACTS_H
#define PLEIADES_TESTS_HOST_DOCUMENT_FACTS_H

#include <filesystem>
#include <string>
#include <vector>

struct FactVertex {
  double lon, lat, row, col;
};

struct DocumentFacts {
  std::string profile;                   // Metadata_Identification/METADATA_PROFILE
  int columns = 0, rows = 0, bands = 0;  // Raster_Dimensions
  std::vector<FactVertex> footprint;     // Dataset_Extent/Vertex, in order
  int ephemerisPoints = 0;               // Ephemeris/Point_List/Point
};

// Throws std::runtime_error when the document cannot be parsed or lacks one of the values.
DocumentFacts ReadDocumentFacts(const std::filesystem::path& document);

#endif  // PLEIADES_TESTS_HOST_DOCUMENT_FACTS_H
