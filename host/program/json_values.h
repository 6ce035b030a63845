// The JSON form of the leaves both records share: host text, doubles (NaN and infinities have no
// JSON form and become null) and counted arrays.
#ifndef PLEIADES_HOST_PROGRAM_JSON_VALUES_H
#define PLEIADES_HOST_PROGRAM_JSON_VALUES_H

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "host/toolkit/host_extras.h"

inline nlohmann::ordered_json TextJson(const ZkChar* text) {
  if (text == nullptr) return nullptr;
  return zktxt::ToUtf8(text);
}

inline nlohmann::ordered_json NumberJson(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// In: count elements at items (null allowed), a function giving one element's JSON.
// Out: a JSON array, or null when items is null. A negative count gives an empty array.
template <class Item, class ItemJson>
nlohmann::ordered_json ArrayJson(int32_t count, const Item* items, ItemJson itemJson) {
  if (items == nullptr) return nullptr;
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (int32_t i = 0; i < count; ++i) array.push_back(itemJson(items[i]));
  return array;
}

#endif  // PLEIADES_HOST_PROGRAM_JSON_VALUES_H
