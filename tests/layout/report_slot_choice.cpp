// The report-slot choice, compiled once per case by layout_report_slot_choice: the local slot of a
// ReportSlot goes to the toolkit as Local() and to a routine that keeps a slot of its own (here the
// loader) as LocalForCallee(). The right choices must compile; each wrong one must not.
#include "core/report_slot.h"
#include "import/loader.h"

namespace pleiades {

void ReportSlotChoice(const ZkChar* supportFileName, ErrorReport** hostSlot) {
#if defined(SLOT_CASE_RIGHT)
  ReportSlot slot(CallerSlot::FromHost(hostSlot));
  zkfio_FileExists(supportFileName, slot.Local());
  const DimDataOwner tree = LoadDIMDataIntoMetaData(supportFileName, slot.LocalForCallee());
#elif defined(SLOT_CASE_LOCAL_TO_A_ROUTINE_WITH_ITS_OWN_SLOT)
  ReportSlot slot(CallerSlot::FromHost(hostSlot));
  // A report the toolkit left in the local slot would be lost when the loader clears it on entry.
  const DimDataOwner tree = LoadDIMDataIntoMetaData(supportFileName, slot.Local());
#elif defined(SLOT_CASE_CALLER_SLOT_TO_THE_TOOLKIT)
  ReportSlot slot(CallerSlot::FromHost(hostSlot));
  zkfio_FileExists(supportFileName, slot.LocalForCallee());
#elif defined(SLOT_CASE_SLOT_FROM_A_BARE_POINTER)
  // A routine taking ErrorReport** could not keep a slot of its own, so Local() cannot reach one.
  ReportSlot slot(hostSlot);
  static_cast<void>(supportFileName);
#elif defined(SLOT_CASE_CALLER_SLOT_MADE_BY_HAND)
  ReportSlot slot(CallerSlot::FromHost(hostSlot));
  const DimDataOwner tree = LoadDIMDataIntoMetaData(supportFileName, CallerSlot(slot.Local()));
#else
#error "no case chosen"
#endif
}

}  // namespace pleiades
