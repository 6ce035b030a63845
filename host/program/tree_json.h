// The whole DimData tree as JSON: each record an object with members named and ordered as in the
// record, a cell as the record it holds, an array as a JSON array next to its count, a null pointer
// as null, a NaN or infinite number as null, texts as UTF-8 strings.
#ifndef PLEIADES_HOST_PROGRAM_TREE_JSON_H
#define PLEIADES_HOST_PROGRAM_TREE_JSON_H

#include <nlohmann/json.hpp>

#include "host/program/json_writer.h"
#include "tree/dim_data.h"

// In: a tree, or null; whether the members whose name starts with "reserved" (those the importer
// never fills) are written. Out: its JSON text appended by writer, as TreeJson (with
// DropReservedMembers when reserved is false) would dump it.
void WriteTreeJson(JsonWriter& writer, const DimData* tree, bool reserved);

// In: a tree, or null. Out: its JSON form (null for null), for a caller that looks into it.
nlohmann::ordered_json TreeJson(const DimData* tree);

// Removes, at every depth of json, the members whose name starts with "reserved" (those the
// importer never fills).
void DropReservedMembers(nlohmann::ordered_json& json);

#endif  // PLEIADES_HOST_PROGRAM_TREE_JSON_H
