// Every field of a GenericParameters record that the plug-in writes, as JSON, named as in the record:
// the date, the arrays behind their counts (all samples), the corners, the transform and the presets.
// The library's own bytes are left out.
#ifndef PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H
#define PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H

#include <nlohmann/json.hpp>

#include "platform/generic_parameters_library.h"

// In: a record, or null. Out: its JSON form (null for null).
nlohmann::ordered_json GenericParametersJson(const GenericParameters* parameters);

#endif  // PLEIADES_HOST_PROGRAM_GENERIC_PARAMETERS_JSON_H
