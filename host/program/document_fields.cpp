#include "host/program/document_fields.h"

#include <cstring>
#include <string_view>

#include <pugixml.hpp>

#include "host/program/delivery_kind.h"
#include "host/program/number_text.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first child element of that name. Only elements are looked at: a document parsed with its
// processing instructions (as the files it names are read) gives the same fields as one without.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) return child;
  }
  return {};
}

// The next sibling element of the same name.
pugi::xml_node NextSameName(const pugi::xml_node& node) {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (next.type() == pugi::node_element && std::strcmp(next.name(), node.name()) == 0) return next;
  }
  return {};
}

// The text of the element at the end of a path of child names, trimmed; nothing when an element of
// the path is missing or the text is empty.
std::optional<std::string> TextAt(pugi::xml_node node, std::initializer_list<const char*> path) {
  for (const char* name : path) node = Child(node, name);
  const std::string_view text = Trimmed(node.child_value());
  if (!node || text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<double> NumberAt(pugi::xml_node node, std::initializer_list<const char*> path) {
  for (const char* name : path) node = Child(node, name);
  if (!node) return std::nullopt;
  return ParseNumber(Trimmed(node.child_value()));
}

// The first Strip_Source of the document's sources: the strip the scene was cut from.
pugi::xml_node StripSource(const pugi::xml_node& root) {
  for (pugi::xml_node source = Child(Child(root, "Dataset_Sources"), "Source_Identification"); source;
       source = NextSameName(source)) {
    if (pugi::xml_node strip = Child(source, "Strip_Source")) return strip;
  }
  return {};
}

// "true" or "false", case ignored, as the text of the element at the end of the path; nothing else.
std::optional<bool> TruthAt(const pugi::xml_node& node, std::initializer_list<const char*> path) {
  const std::optional<std::string> text = TextAt(node, path);
  if (text && EqualsIgnoringAsciiCase(*text, "true")) return true;
  if (text && EqualsIgnoringAsciiCase(*text, "false")) return false;
  return std::nullopt;
}

pugi::xml_node CentreValues(const pugi::xml_node& root) {
  for (pugi::xml_node values = Child(Child(Child(root, "Geometric_Data"), "Use_Area"), "Located_Geometric_Values");
       values; values = NextSameName(values)) {
    if (Trimmed(Child(values, "LOCATION_TYPE").child_value()) == "Center") return values;
  }
  return {};
}

}  // namespace

std::optional<std::string> DocumentFields::Satellite() const {
  if (!mission && !missionIndex) return std::nullopt;
  return mission.value_or("") + missionIndex.value_or("");
}

DocumentFields ReadDocumentFields(const pugi::xml_node& root) {
  DocumentFields fields;
  const pugi::xml_node strip = StripSource(root);
  fields.mission = TextAt(strip, {"MISSION"});
  fields.missionIndex = TextAt(strip, {"MISSION_INDEX"});
  fields.processingLevel = TextAt(root, {"Processing_Information", "Product_Settings", "PROCESSING_LEVEL"});
  fields.productId = TextAt(root, {"Dataset_Identification", "DATASET_NAME"});
  fields.jobId = TextAt(root, {"Product_Information", "Delivery_Identification", "JOB_ID"});
  fields.cloudCoverage = NumberAt(root, {"Dataset_Content", "CLOUD_COVERAGE"});
  const pugi::xml_node range =
      Child(Child(Child(Child(root, "Geometric_Data"), "Refined_Model"), "Time"), "Time_Range");
  fields.acquisitionStart = TextAt(range, {"START"});
  fields.acquisitionEnd = TextAt(range, {"END"});
  const pugi::xml_node centre = CentreValues(root);
  fields.sunAzimuth = NumberAt(centre, {"Solar_Incidences", "SUN_AZIMUTH"});
  fields.sunElevation = NumberAt(centre, {"Solar_Incidences", "SUN_ELEVATION"});
  fields.gsdAlongTrack = NumberAt(centre, {"Ground_Sample_Distance", "GSD_ALONG_TRACK"});
  fields.gsdAcrossTrack = NumberAt(centre, {"Ground_Sample_Distance", "GSD_ACROSS_TRACK"});
  const pugi::xml_node geometric =
      Child(Child(Child(root, "Processing_Information"), "Product_Settings"), "Geometric_Settings");
  fields.refraction = TruthAt(geometric, {"ATMOSPHERIC_REFRACTION_SETTING"});
  fields.refractionRpc = TruthAt(geometric, {"ATMOSPHERIC_REFRACTION_SETTING_RPC"});
  return fields;
}
