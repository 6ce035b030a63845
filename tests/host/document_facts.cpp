/*
 * Loads an XML file with pugixml and gathers values from it by XPath into a DocumentFacts. Single
 * finds the node for a path and throws when nothing matches; Parse turns a node's text into a
 * number or throws. An absent profile or raster size therefore stops the reading, while absent
 * vertices or ephemeris points leave an empty footprint and a count of zero.
 */
#include "document_facts.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include <pugixml.hpp>

namespace {

template <class Number>
Number Parse(const pugi::xml_node& node, const char* what) {
  const std::string_view text = node.text().get();
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12.5" read as int stops at the point and is refused, as is
  // a leading space, which from_chars does not skip.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw std::runtime_error(std::string("cannot read ") + what + " from '" + std::string(text) + "'");
  }
  return value;
}

pugi::xml_node Single(const pugi::xml_document& document, const char* path) {
  const pugi::xml_node node = document.select_node(path).node();
  if (!node) throw std::runtime_error(std::string("no ") + path);
  return node;
}

}  // namespace

DocumentFacts ReadDocumentFacts(const std::filesystem::path& path) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) throw std::runtime_error("cannot parse " + path.string());
  DocumentFacts facts;
  facts.profile = Single(document, "//Metadata_Identification/METADATA_PROFILE").text().get();
  facts.columns = Parse<int>(Single(document, "//Raster_Dimensions/NCOLS"), "NCOLS");
  facts.rows = Parse<int>(Single(document, "//Raster_Dimensions/NROWS"), "NROWS");
  facts.bands = Parse<int>(Single(document, "//Raster_Dimensions/NBANDS"), "NBANDS");
  for (const pugi::xpath_node& vertex : document.select_nodes("//Dataset_Extent/Vertex")) {
    // A vertex lacking a child yields a null node with empty text, so Parse throws instead of
    // recording a zero.
    const pugi::xml_node v = vertex.node();
    facts.footprint.push_back({Parse<double>(v.child("LON"), "LON"), Parse<double>(v.child("LAT"), "LAT"),
                               Parse<double>(v.child("ROW"), "ROW"), Parse<double>(v.child("COL"), "COL")});
  }
  facts.ephemerisPoints = static_cast<int>(document.select_nodes("//Ephemeris/Point_List/Point").size());
  return facts;
}
