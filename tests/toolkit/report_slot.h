// Test helper: a report slot that gives back whatever chain is left in it.
#ifndef PLEIADES_TESTS_TOOLKIT_REPORT_SLOT_H
#define PLEIADES_TESTS_TOOLKIT_REPORT_SLOT_H

#include <string>

#include "host/toolkit/host_extras.h"

struct ReportSlot {
  ErrorReport* report = nullptr;
  ReportSlot() = default;
  ReportSlot(const ReportSlot&) = delete;
  ReportSlot& operator=(const ReportSlot&) = delete;
  ~ReportSlot() { zkerr_DeleteErrorReportEx(&report); }
  ErrorReport** Slot() { return &report; }
  // UTF-8 message of the outermost report, "" when there is none.
  std::string Message() const { return zktxt::ToUtf8(zkerr_ReportMessage(report)); }
};

#endif  // PLEIADES_TESTS_TOOLKIT_REPORT_SLOT_H
