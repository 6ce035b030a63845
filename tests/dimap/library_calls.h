// Calls of the DIMAP library that its tests make over and over: opening a document with the
// factory, and the message of the runtime error a call throws.
#ifndef PLEIADES_TESTS_DIMAP_LIBRARY_CALLS_H
#define PLEIADES_TESTS_DIMAP_LIBRARY_CALLS_H

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/dimap_library.h"

// The document at path opened with the factory as type, or null.
std::unique_ptr<PleiadesDimapDocument> OpenAs(const std::filesystem::path& path, const std::wstring& type);

// The message of the std::runtime_error that action throws; the test fails when it throws none.
std::string RuntimeErrorOf(const std::function<void()>& action);

#endif  // PLEIADES_TESTS_DIMAP_LIBRARY_CALLS_H
