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

// The texts of a loaded tree that are null or empty, named by their place ("rasterEncoding.byteOrder",
// "ephemeris.points[3].time"), the never-filled reserved texts left out: what the document does not
// hold. A refused copy of a text the document holds must not add one to a tree that loaded.
std::vector<std::string> EmptyTreeTexts(const DimData& data);

#endif  // PLEIADES_TESTS_SUPPORT_RECORD_CHECKS_H
