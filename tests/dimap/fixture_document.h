// Small hand-written DIMAP documents for the library's tests, written into a temporary folder.
#ifndef PLEIADES_TESTS_DIMAP_FIXTURE_DOCUMENT_H
#define PLEIADES_TESTS_DIMAP_FIXTURE_DOCUMENT_H

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dimap_library.h"

// A PHR_SENSOR document with one value in every section the library reads: a full swath
// (FIRST_COL 1), bare milliseconds and metres as PHR writes them.
std::string PhrFixture();

// A PNEO_SENSOR document with units on its values, two band calibrations and a quaternion list.
std::string PneoFixture();

// text with its only occurrence of from replaced by to; the test fails when from is not in text once.
std::string Replaced(const std::string& text, std::string_view from, std::string_view to);

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Writes bytes into the file name of the folder; returns its path.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The document at path opened with the factory as type, or null.
std::unique_ptr<PleiadesDimapDocument> OpenAs(const std::filesystem::path& path, const std::wstring& type);

// The message of the std::runtime_error that action throws; the test fails when it throws none.
std::string RuntimeErrorOf(const std::function<void()>& action);

#endif  // PLEIADES_TESTS_DIMAP_FIXTURE_DOCUMENT_H
