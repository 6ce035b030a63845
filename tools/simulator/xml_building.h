// Small helpers for building the documents with pugixml: an element with a text, and optional
// unit attribute, appended to a parent.
#ifndef PLEIADES_SIMULATOR_XML_BUILDING_H
#define PLEIADES_SIMULATOR_XML_BUILDING_H

#include <pugixml.hpp>
#include <string>

namespace simulator {

inline pugi::xml_node AddElement(pugi::xml_node parent, const char* name) { return parent.append_child(name); }

inline pugi::xml_node AddText(pugi::xml_node parent, const char* name, const std::string& text,
                              const char* unit = nullptr) {
  pugi::xml_node node = parent.append_child(name);
  if (unit != nullptr) node.append_attribute("unit") = unit;
  node.text() = text.c_str();
  return node;
}

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_XML_BUILDING_H
