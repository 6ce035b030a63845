// The file test: is there a regular file (symbolic links followed) of this name?
#include <sys/stat.h>

#include <new>
#include <optional>
#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_report.h"

extern "C" int32_t zkfio_FileExists(const ZkChar* name, ErrorReport** err) {
  if (name == nullptr) return 0;
  try {
    const std::optional<std::string> osName = zktxt::FileNameFromHostText(name);
    if (!osName) return 0;  // no file has such a name
    struct stat status {};
    return (::stat(osName->c_str(), &status) == 0 && S_ISREG(status.st_mode)) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    zktoolkit::Report(err, u"FileExists", __LINE__, u"Not enough memory to test a file name.");
    return 0;
  }
}
