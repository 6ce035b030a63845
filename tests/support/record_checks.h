// Checks that several tests, the whole-road checker and the benchmarks make of what the plug-in
// hands to a host: the messages of a report chain, and the completeness of a generic-parameters
// record. They return what they found instead of failing a test, so that the fuzz target and the
// benchmarks, which have no test framework, use them too.
#ifndef PLEIADES_TESTS_SUPPORT_RECORD_CHECKS_H
#define PLEIADES_TESTS_SUPPORT_RECORD_CHECKS_H

#include <string>
#include <vector>

#include "plugin/entry_points.h"

// The messages of a report chain (UTF-8), outermost first; empty for null.
std::vector<std::string> ReportMessages(const ErrorReport* report);

// What is missing or malformed in a record the plug-in filled: it must hold a date whose length
// counts its terminator, 7 look-angle coefficients and 201 samples, each array a host-heap block of
// exactly its size. Empty when the record is complete.
std::vector<std::string> RecordDefects(const GenericParameters& record);

#endif  // PLEIADES_TESTS_SUPPORT_RECORD_CHECKS_H
