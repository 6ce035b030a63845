// Which files `pleiades-host check` tests.
//
// A file the user names is always tested. A folder is walked (sorted by name, links to folders not
// followed) for image files, by extension in any case: .tif, .tiff, .jp2; with --dimap it is walked
// for DIMAP documents: .xml in any case. Extensions and not the presence of a support file decide,
// so that an image without its document is counted as invalid rather than silently skipped.
#ifndef PLEIADES_HOST_PROGRAM_CHECK_SELECTION_H
#define PLEIADES_HOST_PROGRAM_CHECK_SELECTION_H

#include <filesystem>
#include <string>
#include <vector>

struct CheckItem {
  std::filesystem::path path;
  std::string unreadable;  // why the path could not be examined; empty when it can be tested
};

// In: the paths the user named; whether they are DIMAP documents. Out: the files to test in order;
// a named path that does not exist and a folder that cannot be read come out with the reason.
std::vector<CheckItem> SelectCheckItems(const std::vector<std::filesystem::path>& named, bool dimapDocuments);

#endif  // PLEIADES_HOST_PROGRAM_CHECK_SELECTION_H
