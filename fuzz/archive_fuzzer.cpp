// Fuzz target of the host program's reader of archives: the input is an archive (zip, tar or
// compressed tar, as libarchive finds it) that the walk reads as a delivery. A crash, a sanitizer
// report, an exception, an item named outside the archive, a refused member that was extracted, a
// name kept past the input's budget or a file written anywhere but the run's own temporary folder is
// a fault.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/program/archive_delivery.h"
#include "host/program/private_folder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Removes the documents extracted so far, so that a long run does not fill the temporary folder.
void RemoveExtracted() {
  const fs::path base = ProgramTemporaryBase().folder;
  std::error_code error;
  for (const fs::directory_entry& folder : fs::directory_iterator(base, error)) {
    if (!folder.path().filename().string().starts_with(OwnFolderPrefix())) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error)) {
      if (!IsExtractedDocumentName(file.path().filename().string())) Fault("not ours: " + file.path().string());
      fs::remove(file.path(), error);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder scratch;
  const fs::path archive = scratch.Write("order.zip", std::string_view(reinterpret_cast<const char*>(data), size));
  ArchiveLimits limits;
  limits.documentBytes = 1 << 20;
  limits.runBytes = 4 << 20;
  limits.members = 1000;
  {
    ArchiveBudget budget{limits};
    try {
      const std::string shown = archive.string() + "!/";
      for (const DeliveryItem& item : FindArchiveItems(archive, budget)) {
        if (item.path != archive && !item.path.string().starts_with(shown))
          Fault("named outside: " + item.path.string());
        if (!item.extracted.empty() && !RefusedMemberName(item.path.string().substr(shown.size())).empty()) {
          Fault("a refused member was extracted: " + item.path.string());
        }
      }
    } catch (const std::exception& error) {
      Fault(std::string("an exception: ") + error.what());
    }
    if (budget.extracted > limits.runBytes) Fault("more extracted than the run's bound");
  }
  // The names read under a budget go with it: a long run holds none of the inputs before.
  if (ArchiveNames::Held() != 0) Fault("names kept past their budget");
  // Beside the archive, nothing.
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.Path())) {
    if (entry.path() != archive) Fault("written beside the archive: " + entry.path().string());
  }
  RemoveExtracted();
  return 0;
}
