// Reading values out of the elements of a parsed DIMAP document. Every failure throws
// std::runtime_error naming the element by its path from the document element.
#ifndef PLEIADES_DIMAP_ELEMENT_READING_H
#define PLEIADES_DIMAP_ELEMENT_READING_H

#include <pugixml.hpp>

#include <array>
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

// What Required(from, name) gives for a single name when found is what from holds as its first
// child named name (FirstChildren): found, or the same error when it is empty.
pugi::xml_node Required(pugi::xml_node from, pugi::xml_node found, const char* name);

// True when the null-terminated names a and b are equal; written out, as names are short.
inline bool SameName(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The first child element of from named each of names (as first_element_by_path finds a single name),
// found in one walk of from's children instead of one walk per name; an empty node for a name that
// none has. names in the order documents write them is the quickest.
template <std::size_t N>
std::array<pugi::xml_node, N> FirstChildren(pugi::xml_node from, const std::array<const char*, N>& names) {
  std::array<pugi::xml_node, N> found{};
  std::size_t missing = N;
  std::size_t next = 0;  // the name expected next, tried first
  for (pugi::xml_node child = from.first_child(); child && missing > 0; child = child.next_sibling()) {
    const char* const name = child.name();
    if (name[0] == 0) continue;
    if (next < N && !found[next] && SameName(name, names[next])) {
      found[next++] = child;
      --missing;
      continue;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!found[i] && SameName(name, names[i])) {
        found[i] = child;
        --missing;
        next = i + 1;
        break;
      }
    }
  }
  return found;
}

// The first element at the slash-separated path below from, or an empty node.
inline pugi::xml_node Optional(pugi::xml_node from, const char* path) { return from.first_element_by_path(path); }

// The text of element (UTF-8 as written; its first text or CDATA child, as xml_text gives it, read in
// one call) as a wide string; empty for an empty node. ASCII text, the
// usual, is widened directly.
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
