#include "tests/dimap/library_calls.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
