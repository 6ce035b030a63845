// Every field of a GenericParameters record that the plug-in writes, as JSON, named as in the record:
// the date, the arrays behind their counts (all samples), the corners, the transform and the presets.
// The library's own bytes are left out.
#ifndef PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H
#define PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H

#include <nlohmann/json.hpp>

#include "host/program/json_writer.h"
#include "platform/generic_parameters_library.h"

// In: a record, or null. Out: its JSON text appended by writer, as GenericParametersJson's dump.
void WriteGenericParametersJson(JsonWriter& writer, const GenericParameters* parameters);

// In: a record, or null. Out: its JSON form (null for null), for a caller that looks into it.
nlohmann::ordered_json GenericParametersJson(const GenericParameters* parameters);

#endif  // PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H
