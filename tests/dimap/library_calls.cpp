/*
 * Opens documents through the factory, captures the text of runtime errors and encodes text as
 * UTF-16 file bytes, each function standing alone without shared state.
 */
#include "tests/dimap/library_calls.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/toolkit/host_extras.h"

std::unique_ptr<PleiadesDimapDocument> OpenAs(const std::filesystem::path& path, const std::wstring& type) {
  DimapDocumentFactory factory;
  return std::unique_ptr<PleiadesDimapDocument>(
      static_cast<PleiadesDimapDocument*>(factory.DocumentOpenWithType(path.wstring(), type)));
}

std::string RuntimeErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  ADD_FAILURE() << "no std::runtime_error was thrown";
  return {};
}

std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : zktxt::Utf8ToUtf16(utf8)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // The bytes are split by shifts, so the host's byte order plays no part: A, unit 0x0041, gives
    // 41 00 after FF FE, or 00 41 after FE FF.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}
