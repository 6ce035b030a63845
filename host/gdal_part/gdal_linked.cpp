// Links the GDAL part's calls into the program that links pleiades_gdal_linked (tests, benchmarks):
// from its start they are used, and no module is loaded.
#include "host/gdal_part/gdal_part.h"

namespace {

struct LinkedCalls {
  LinkedCalls() noexcept { gdal_part::UseLinked(*pleiades_host_gdal_calls_4()); }
};

[[maybe_unused]] const LinkedCalls kLinkedCalls;

}  // namespace
