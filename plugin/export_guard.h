// The guard of the exports whose work can throw: whatever escapes the work ends here as the export's
// failure value, so that nothing crosses the C boundary, and the report slot, set up before the work
// begins, releases what it holds either way. Which routines catch, and why: core/report_slot.h.
#ifndef PLEIADES_PLUGIN_EXPORT_GUARD_H
#define PLEIADES_PLUGIN_EXPORT_GUARD_H

#include <type_traits>
#include <utility>

#include "core/report_slot.h"

namespace pleiades {

// In:  errOut, the caller's report slot (null when the export has none or the caller gave none); it
//      is set to null before work runs. failure, the export's result when work throws. work, called
//      with the export's report slot.
// Result: what work returns, or failure.
template <typename Work>
std::invoke_result_t<Work&, ReportSlot&> GuardedExport(ErrorReport** errOut,
                                                       std::invoke_result_t<Work&, ReportSlot&> failure,
                                                       Work&& work) noexcept {
  ReportSlot slot(CallerSlot::FromHost(errOut));
  try {
    return work(slot);
  } catch (...) {
    return failure;
  }
}

}  // namespace pleiades

#endif  // PLEIADES_PLUGIN_EXPORT_GUARD_H
