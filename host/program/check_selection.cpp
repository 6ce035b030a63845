/*
 * Turns the paths a user named into one flat list of files to test, in the order given. A named
 * file goes in whatever its extension, while a folder is walked recursively and yields only files
 * whose extension fits. A failure does not stop the rest: the path joins the same list with a
 * reason, so an empty reason marks an item to test. A file reached twice is listed twice.
 */
#include "host/program/check_selection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace fs = std::filesystem;

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast keeps bytes above 127 from reaching tolower as negative values, for which
           // its behaviour is undefined.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// In: a file name; whether DIMAP documents are wanted. Out: true when a folder walk takes it.
bool IsCheckCandidate(const fs::path& file, bool dimapDocuments) {
  const std::string extension = file.extension().string();
  if (dimapDocuments) return EqualsIgnoringAsciiCase(extension, ".xml");
  constexpr std::array<std::string_view, 3> kImageExtensions = {".tif", ".tiff", ".jp2"};
  return std::any_of(kImageExtensions.begin(), kImageExtensions.end(),
                     [&](std::string_view image) { return EqualsIgnoringAsciiCase(extension, image); });
}

// In: a folder. Out: appended to items, the candidates below it, depth first, each folder's
// entries sorted by name; a folder that cannot be read is appended with the reason.
void Walk(const fs::path& folder, bool dimapDocuments, std::vector<CheckItem>& items) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::vector<fs::directory_entry> sorted;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) sorted.push_back(*entries);
  // A failure halfway through drops the entries already collected: a folder's listing is used
  // whole or replaced by one reason.
  if (error) {
    items.push_back({folder, "cannot read the folder: " + error.message()});
    return;
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : sorted) {
    std::error_code kindError;
    // Passing over links to folders keeps a link back to a parent from recursing without end; a
    // link to a file is still judged by its extension.
    if (entry.is_symlink(kindError) && entry.is_directory(kindError)) continue;
    if (entry.is_directory(kindError)) {
      Walk(entry.path(), dimapDocuments, items);
    } else if (IsCheckCandidate(entry.path(), dimapDocuments)) {
      items.push_back({entry.path(), ""});
    }
  }
}

}  // namespace

std::vector<CheckItem> SelectCheckItems(const std::vector<fs::path>& named, bool dimapDocuments) {
  std::vector<CheckItem> items;
  for (const fs::path& path : named) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // This is asked before error, because status may set error for a missing path as well.
    if (status.type() == fs::file_type::not_found) {
      items.push_back({path, "no such file or folder"});
    } else if (error) {
      items.push_back({path, "cannot examine it: " + error.message()});
    } else if (fs::is_directory(status)) {
      Walk(path, dimapDocuments, items);
    } else {
      items.push_back({path, ""});
    }
  }
  return items;
}
