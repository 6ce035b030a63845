// The rule of errors in the plug-in, said here once (the routines named point here), and the
// report-slot convention of every routine that reports to its caller.
//
// Who throws. The section readers of import/ throw std::runtime_error with the message the user is
// to see; the DIMAP library throws what it throws; the host-heap helpers of core/host_blocks.h throw
// std::bad_alloc when the heap refuses a block. model/ and tree/ never throw: their routines are
// noexcept and return a value (a failed assembly returns its message).
//
// Who catches, and why. Five routines, no others; every routine between a throw and its catch lets
// the exception pass and gives back what it holds by RAII.
// - ReadDimapDocument (import/loader.cpp) lets a runtime error pass and turns any other exception
//   into the runtime error "Unknown error whilst reading DIMAP Document", so that every failed read
//   has a message.
// - LoadDIMDataIntoMetaData (import/loader.cpp) catches whatever its load throws, because turning a
//   failed load into reports is its own work: it makes the detailed report (the exception's
//   message), prints it, and hands its caller the single report "Cannot load metadata" instead. Its
//   callers look at their slot; they never catch.
// - ReportRuntimeError (import/loader.cpp), the loader's own, catches a failure to widen the cause
//   into host text (no memory for it), because the load's failure must still be reported: it reports
//   "Unknown error whilst reading DIMAP Document" instead of the cause.
// - IsSupportFileValid (plugin/support_file.cpp) catches whatever the opening of the document
//   throws, because for the validity test an unreadable or malformed file is simply not valid: the
//   result is 0 and nothing is reported.
// - GuardedExport (plugin/export_guard.h) catches what escapes the work of an export that can throw
//   (building a C++ string of a name, a host record that the heap refuses), because no exception may
//   cross the C boundary: the export returns its failure value. An export whose work cannot throw
//   (it calls noexcept routines and the toolkit's C functions only) does not go through it.
//
// Report slots. A routine that reports keeps a ReportSlot: a local slot, initially null. On entry
// the caller's report (when a slot is given) is set to null and becomes the target, else the local
// slot is the target. Toolkit functions get the local slot. A new report follows whatever the local
// slot holds; stored in the caller's slot it takes the local report with it. A report left in the
// local slot is released when the routine returns: it is never handed on.
//
// Two kinds of callee, two types. A toolkit function, or a routine that only passes the slot on to
// the toolkit, takes an ErrorReport** and gets Local(). A routine that keeps a ReportSlot of its own
// sets the slot it is given to null on entry, which would lose a report still held there; it takes
// a CallerSlot, which only LocalForCallee() gives (having emptied the local slot first) and
// CallerSlot::FromHost for the host's own slot. Neither converts to the other, so handing the wrong
// one does not compile (tests/layout holds the cases).
#ifndef PLEIADES_CORE_REPORT_SLOT_H
#define PLEIADES_CORE_REPORT_SLOT_H

#include <cstdint>

#include "platform/host_toolkit.h"

namespace pleiades {

class ReportSlot;

// The slot a routine that keeps a ReportSlot of its own is given: its caller's slot, which holds no
// report (or null, for none). It does not convert to or from ErrorReport**.
class CallerSlot {
 public:
  // The host's slot, as an export (or a test standing for the host) is given it; may be null.
  static CallerSlot FromHost(ErrorReport** hostSlot) noexcept { return CallerSlot(hostSlot); }

 private:
  explicit CallerSlot(ErrorReport** slot) noexcept : slot_(slot) {}
  ErrorReport** slot_;
  friend class ReportSlot;
};

class ReportSlot {
 public:
  explicit ReportSlot(CallerSlot caller) noexcept : target_(caller.slot_ != nullptr ? caller.slot_ : &local_) {
    if (caller.slot_ != nullptr) *caller.slot_ = nullptr;
  }
  ~ReportSlot() { zkerr_DeleteErrorReportEx(&local_); }
  ReportSlot(const ReportSlot&) = delete;
  ReportSlot& operator=(const ReportSlot&) = delete;

  // The local slot, for the toolkit functions and the routines that only pass it on to them.
  ErrorReport** Local() noexcept { return &local_; }
  bool LocalHoldsReport() const noexcept { return local_ != nullptr; }
  // Drops what the toolkit left in the local slot, so that it cannot pass for a later cause.
  void DiscardLocal() noexcept { zkerr_DeleteErrorReportEx(&local_); }
  // The local slot emptied, for a routine that keeps a report slot of its own: such a routine sets
  // the slot it is given to null on entry, which would lose a report still held there.
  CallerSlot LocalForCallee() noexcept {
    DiscardLocal();
    return CallerSlot(&local_);
  }

  // The report in the target, null when there is none; and its release.
  ErrorReport* TargetReport() const noexcept { return *target_; }
  void DiscardTarget() noexcept { zkerr_DeleteErrorReportEx(target_); }

  // Makes the report (functionName, line, value 2, message) that follows the local report and
  // stores it in the target.
  void Report(const ZkChar* functionName, int32_t line, const ZkChar* message) noexcept {
    *target_ = zkerr_CreateErrorReport(functionName, line, 2, local_, message, nullptr);
    if (target_ != &local_) local_ = nullptr;
  }

 private:
  ErrorReport* local_ = nullptr;
  ErrorReport** target_;
};

}  // namespace pleiades

#endif  // PLEIADES_CORE_REPORT_SLOT_H
