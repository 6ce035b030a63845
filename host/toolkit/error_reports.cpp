// Error reports: a chain of reports, each holding the one it follows (its cause), printed one
// line per report, outermost first, and released as a whole.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/line_sink.h"
#include "host/toolkit/toolkit_report.h"
#include "host/toolkit/toolkit_testing.h"

// Each report owns the one in previous, but the struct has no destructor that frees it, so a chain
// is released through zkerr_DeleteErrorReportEx.
struct ErrorReport {
  std::u16string function;
  int32_t line;
  int32_t severity;
  std::u16string message;
  ErrorReport* previous;
};

namespace {

std::atomic<int64_t> gLiveReports{0};

// A local static is made at the first call, so the slot is ready even when a static constructor
// elsewhere reports or sets a sink.
zktoolkit::LineSinkSlot& Sink() {
  static zktoolkit::LineSinkSlot sink;
  return sink;
}

// Values from 2 up read as an error, and values below 1, negative ones included, as a note.
const char* SeverityWord(int32_t severity) {
  if (severity >= 2) return "error";
  return severity == 1 ? "warning" : "note";
}

// "error: Function (line 12): Message" for the outermost report, "caused by: ..." for its causes.
std::string ReportLine(const ErrorReport& report, bool outermost, int32_t indent) {
  // The clamp keeps a negative indent from becoming a huge size: -3 gives no spaces, 200 gives 64.
  // Causes get two more spaces from their prefix.
  std::string line(static_cast<size_t>(std::clamp(indent, 0, 64)), ' ');
  if (outermost) {
    line += SeverityWord(report.severity);
    line += ": ";
  } else {
    line += "  caused by: ";
  }
  line += zktxt::Utf16ToUtf8(report.function);
  line += " (line " + std::to_string(report.line) + "): ";
  line += zktxt::Utf16ToUtf8(report.message);
  return line;
}

std::u16string CopyOrEmpty(const ZkChar* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

}  // namespace

namespace zktoolkit {

// The report already in *err becomes the cause of the new one, which takes its place there. With a
// null err no report is made at all.
void Report(ErrorReport** err, const ZkChar* function, int32_t line, const ZkChar* message) noexcept {
  if (err == nullptr) return;
  *err = zkerr_CreateErrorReport(function, line, 2, *err, message, nullptr);
}

}  // namespace zktoolkit

// When memory runs out the result is `previous` itself, so the chain is neither lost nor leaked.
extern "C" ErrorReport* zkerr_CreateErrorReport(const ZkChar* functionName, int32_t line, int32_t severity,
                                                ErrorReport* previous, const ZkChar* message, void*) {
  try {
    // If a copy throws, the count has not been raised and previous has not been touched, so the
    // handler can hand it back.
    auto* report = new ErrorReport{CopyOrEmpty(functionName), line, severity, CopyOrEmpty(message), previous};
    gLiveReports.fetch_add(1, std::memory_order_relaxed);
    return report;
  } catch (const std::bad_alloc&) {
    return previous;
  }
}

extern "C" void zkerr_PrintErrorReport(const ErrorReport* report, int32_t, int32_t indent) {
  try {
    for (const ErrorReport* r = report; r != nullptr; r = r->previous) {
      const std::string line = ReportLine(*r, r == report, indent);
      // Standard error is the fallback for a line that the sink does not take.
      if (!Sink().Deliver(line.c_str())) std::fprintf(stderr, "%s\n", line.c_str());
    }
  } catch (const std::bad_alloc&) {
    std::fputs("error: (report could not be printed: out of memory)\n", stderr);
  }
}

extern "C" void zkerr_DeleteErrorReportEx(ErrorReport** slot) {
  if (slot == nullptr) return;
  // Iterative, so a long chain cannot exhaust the stack.
  for (ErrorReport* r = *slot; r != nullptr;) {
    // The cause must be read before the delete, which ends the life of the field.
    ErrorReport* cause = r->previous;
    delete r;
    gLiveReports.fetch_sub(1, std::memory_order_relaxed);
    r = cause;
  }
  *slot = nullptr;
}

// The text belongs to the report, so the pointer is valid only until the report is deleted. The
// same holds for the message.
extern "C" const ZkChar* zkerr_ReportFunction(const ErrorReport* report) {
  return report == nullptr ? nullptr : report->function.c_str();
}

extern "C" int32_t zkerr_ReportLine(const ErrorReport* report) { return report == nullptr ? 0 : report->line; }

extern "C" int32_t zkerr_ReportSeverity(const ErrorReport* report) { return report == nullptr ? 0 : report->severity; }

extern "C" const ZkChar* zkerr_ReportMessage(const ErrorReport* report) {
  return report == nullptr ? nullptr : report->message.c_str();
}

// The cause stays owned by the report that follows from it, so a caller walks the chain with this
// but must not delete what it returns.
extern "C" const ErrorReport* zkerr_ReportPrevious(const ErrorReport* report) {
  return report == nullptr ? nullptr : report->previous;
}

// Goes back to 0 once every chain made has been deleted.
extern "C" int64_t zkerr_test_LiveReports(void) { return gLiveReports.load(std::memory_order_relaxed); }

extern "C" void zkerr_SetPrintSink(ZkLineSink sink, void* context) { Sink().Set(sink, context); }
