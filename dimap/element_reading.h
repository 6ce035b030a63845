// Reading values out of the elements of a parsed DIMAP document. Every failure throws
// std::runtime_error naming the element by its path from the document element.
#ifndef PLEIADES_DIMAP_ELEMENT_READING_H
#define PLEIADES_DIMAP_ELEMENT_READING_H

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zkdimap {

// Path of element from the document element, slash-separated, with [i] (from 1) on an element that
// has siblings of its name: "Dimap_Document/Dataset_Content/Dataset_Extent/Vertex[2]/LON".
std::string ElementPath(pugi::xml_node element);

// The first element at the slash-separated path below from; throws "missing mandatory element"
// with the full path when there is none.
pugi::xml_node Required(pugi::xml_node from, const char* path);

// The first element at the slash-separated path below from, or an empty node.
inline pugi::xml_node Optional(pugi::xml_node from, const char* path) { return from.first_element_by_path(path); }

// The text of element (UTF-8 as written) as a wide string; empty for an empty node.
std::wstring WideText(pugi::xml_node element);

// The text of element as a finite double or a 32-bit signed integer; throws with the element's path
// and text when it is not one.
double DoubleValue(pugi::xml_node element);
int32_t Int32Value(pugi::xml_node element);

// The blank-separated numbers of element's text, in order; throws as DoubleValue for any that is not
// a number.
std::vector<double> DoubleList(pugi::xml_node element);

// What the unit attribute of an element may name.
enum class Quantity { kTime, kLength, kSpeed };

// How many of element's unit make one second, metre or metre per second (kTime, kLength, kSpeed).
// An element without a unit attribute is in defaultUnit; an empty defaultUnit makes that an error.
// Throws naming the element and the unit for a unit that is not one of that quantity.
double UnitsPerBase(Quantity quantity, pugi::xml_node element, std::string_view defaultUnit);

// The value of element in degrees: its unit, when it has one, must name degrees.
double DegreesValue(pugi::xml_node element);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_ELEMENT_READING_H
