/*
 * Turns the text and unit attributes of pugixml elements into numbers and wide strings, and turns
 * a missing element or malformed value into an exception that says where it happened. The number
 * readers pass the element's text to the parsers, check the returned NumberStatus, and send a
 * failure to ThrowBadNumber. Error messages locate the element through ElementPath, which walks
 * parents and siblings and so is called only once something has failed. No state is kept between
 * calls.
 */
#include "dimap/element_reading.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "dimap/value_text.h"
#include "dimap/wide_text.h"

namespace zkdimap {

namespace {

// 1-based position of element among its siblings of the same name, or 0 when it has none.
int SameNamePosition(pugi::xml_node element) {
  int before = 0;
  for (pugi::xml_node sibling = element.previous_sibling(element.name()); sibling;
       sibling = sibling.previous_sibling(element.name())) {
    ++before;
  }
  // An only child gets 0, so that its path carries no index, while the first of several gets 1.
  // The third of three has before == 2 and gets 3.
  if (before == 0 && !element.next_sibling(element.name())) return 0;
  return before + 1;
}

[[noreturn]] void ThrowBadNumber(pugi::xml_node element, NumberStatus status, const char* kind) {
  // Any status other than kOutOfRange reads as "not a ...", so callers must not pass kOk.
  const std::string what =
      status == NumberStatus::kOutOfRange ? std::string("a ") + kind + " out of range" : std::string("not a ") + kind;
  throw std::runtime_error("element " + ElementPath(element) + " holds " + Quoted(element.text().get()) + ", " + what);
}

std::optional<double> UnitsPerBaseOf(Quantity quantity, std::string_view unit) {
  switch (quantity) {
    case Quantity::kTime:
      return UnitsPerSecond(unit);
    case Quantity::kLength:
      return UnitsPerMetre(unit);
    case Quantity::kSpeed:
      return UnitsPerMetrePerSecond(unit);
  }
  // Reached only by a value outside the enumerators; UnitsPerBase then reports it like an unknown
  // unit.
  return std::nullopt;
}

const char* QuantityName(Quantity quantity) {
  switch (quantity) {
    case Quantity::kTime:
      return "time";
    case Quantity::kLength:
      return "length";
    case Quantity::kSpeed:
      return "speed";
  }
  return "";
}

}  // namespace

std::string ElementPath(pugi::xml_node element) {
  std::vector<pugi::xml_node> steps;
  // The document node above the root is not of type node_element, so the walk ends there and the
  // path starts with the root's name. An empty node gives an empty path.
  for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
    steps.push_back(node);
  }
  std::reverse(steps.begin(), steps.end());  // from the root down
  std::string path;
  for (const pugi::xml_node& step : steps) {
    if (!path.empty()) path.append(1, '/');
    path.append(step.name());
    if (const int position = SameNamePosition(step); position > 0) {
      path.append(1, '[').append(std::to_string(position)).append(1, ']');
    }
  }
  return path;
}

pugi::xml_node Required(pugi::xml_node from, const char* path) {
  const pugi::xml_node found = from.first_element_by_path(path);
  if (!found) throw std::runtime_error("missing mandatory element " + ElementPath(from) + "/" + path);
  return found;
}

pugi::xml_node Required(pugi::xml_node from, pugi::xml_node found, const char* name) {
  if (!found) throw std::runtime_error("missing mandatory element " + ElementPath(from) + "/" + name);
  return found;
}

std::wstring WideText(pugi::xml_node element) { return WideFromUtf8(element.child_value()); }

double DoubleValue(pugi::xml_node element) {
  double value = 0.0;
  const NumberStatus status = ParseDouble(element.child_value(), value);
  if (status != NumberStatus::kOk) ThrowBadNumber(element, status, "number");
  return value;
}

int32_t Int32Value(pugi::xml_node element) {
  int32_t value = 0;
  const NumberStatus status = ParseInt32(element.child_value(), value);
  // Overflow is told apart from malformed text here, so that a whole number too large for int32_t
  // is not reported as not being an integer.
  if (status == NumberStatus::kOutOfRange) ThrowBadNumber(element, status, "32-bit integer");
  if (status != NumberStatus::kOk) ThrowBadNumber(element, status, "decimal integer");
  return value;
}

std::vector<double> DoubleList(pugi::xml_node element) {
  // One pass over the text, each blank looked at once.
  const char* at = element.child_value();
  std::vector<double> values;
  while (true) {
    while (IsXmlBlank(*at)) ++at;
    // Blanks are skipped before this test, so empty or all-blank text gives an empty list and
    // trailing blanks add no value: " 1.5 2 " gives 1.5 and 2.
    if (*at == 0) return values;
    const char* const start = at;
    while (*at != 0 && !IsXmlBlank(*at)) ++at;
    double value = 0.0;
    // The piece ends at a blank, not at a null, so its length has to be passed along.
    const NumberStatus status = ParseDouble(std::string_view(start, static_cast<std::size_t>(at - start)), value);
    // The message quotes the element's whole text, not just the piece that failed.
    if (status != NumberStatus::kOk) ThrowBadNumber(element, status, "list of numbers");
    values.push_back(value);
  }
}

double UnitsPerBase(Quantity quantity, pugi::xml_node element, std::string_view defaultUnit) {
  const pugi::xml_attribute attribute = element.attribute("unit");
  // The default stands in only for an absent attribute, not for one that is present and empty.
  const std::string_view unit = attribute ? std::string_view(attribute.value()) : defaultUnit;
  if (unit.empty()) throw std::runtime_error("element " + ElementPath(element) + " has no unit attribute");
  const std::optional<double> units = UnitsPerBaseOf(quantity, unit);
  if (!units) {
    throw std::runtime_error("element " + ElementPath(element) + " has the unit " + Quoted(unit) +
                             ", which is not a known " + QuantityName(quantity) + " unit");
  }
  // Divide by this factor to reach the base unit: with 1000 units per second, a value of 250 is
  // 0.25 s.
  return *units;
}

double DegreesValue(pugi::xml_node element) {
  const pugi::xml_attribute attribute = element.attribute("unit");
  // An absent unit is taken as degrees. The value is never converted, so accepting another angle
  // unit here would also need a scale factor below.
  if (attribute && !IsDegreeUnit(attribute.value())) {
    throw std::runtime_error("element " + ElementPath(element) + " has the unit " + Quoted(attribute.value()) +
                             ", which is not a known angle unit (degrees expected)");
  }
  return DoubleValue(element);
}

}  // namespace zkdimap
