// What the DIMAP library's tests do over and over: opening a document with the factory, the message
// of the runtime error a call throws, and a document's text as a UTF-16 file holds it.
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

// The bytes of a UTF-16 file of the text utf8: a byte order mark, then the text's units in that order.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian);

#endif  // PLEIADES_TESTS_DIMAP_LIBRARY_CALLS_H
