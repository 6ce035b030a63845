// The rule of errors in the plug-in, said here once (the routines named point here), and the
// report-slot convention of every routine that reports to its caller.
//
// Who throws. The section readers of import/ throw std::runtime_error with the message the user is
// to see; the DIMAP library throws what it throws; the host-heap helpers of core/host_blocks.h throw
// std::bad_alloc when the heap refuses a block. model/ and tree/ never throw: their routines are
// noexcept and return a value (a failed assembly returns its message).
//
// Who catches, and why. Four routines, no others; every routine between a throw and its catch lets
// the exception pass and gives back what it holds by RAII.
// - ReadDimapDocument (import/loader.cpp) lets a runtime error pass and turns any other exception
//   into the runtime error "Unknown error whilst reading DIMAP Document", so that every failed read
//   has a message.
// - LoadDIMDataIntoMetaData (import/loader.cpp) catches whatever its load throws, because turning a
//   failed load into reports is its own work: it makes the detailed report (the exception's
//   message), prints it, and hands its caller the single report "Cannot load metadata" instead. Its
//   callers look at their slot; they never catch.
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
// local slot is released when the routine returns: it is never handed on. A slot that holds a report
// is never overwritten: before the local slot goes to a routine that sets it to null on entry,
// LocalForCallee empties it.
#ifndef PLEIADES_CORE_REPORT_SLOT_H
#define PLEIADES_CORE_REPORT_SLOT_H

#include <cstdint>

#include "platform/host_toolkit.h"

namespace pleiades {

class ReportSlot {
 public:
  explicit ReportSlot(ErrorReport** callerSlot) noexcept : target_(callerSlot != nullptr ? callerSlot : &local_) {
    if (callerSlot != nullptr) *callerSlot = nullptr;
  }
  ~ReportSlot() { zkerr_DeleteErrorReportEx(&local_); }
  ReportSlot(const ReportSlot&) = delete;
  ReportSlot& operator=(const ReportSlot&) = delete;

  // The local slot, for the toolkit functions and the routines this one calls.
  ErrorReport** Local() noexcept { return &local_; }
  bool LocalHoldsReport() const noexcept { return local_ != nullptr; }
  // Drops what the toolkit left in the local slot, so that it cannot pass for a later cause.
  void DiscardLocal() noexcept { zkerr_DeleteErrorReportEx(&local_); }
  // The local slot emptied, for a routine that keeps a report slot of its own: such a routine sets
  // the slot it is given to null on entry, which would lose a report still held there.
  ErrorReport** LocalForCallee() noexcept {
    DiscardLocal();
    return &local_;
  }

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
