/*
 * Calls a plug-in's exports on one image name in a fixed order: validity, identification,
 * extraction with its parameters, then parameters from a handle without a tree. Broken rules are
 * collected as text in the outcome instead of being thrown, so one run can show several. Later
 * steps lean on earlier ones: extraction is held against the validity answer, and the bare
 * handle's result against that of the extracted one. The injected fault decides which of these
 * rules apply.
 */
#include "tests/robustness/whole_road.h"

#include <cmath>
#include <sstream>

#include "host/plugin_loader/plugin_results.h"
#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"

namespace {

// A report slot value no export may leave behind: each must clear the caller's slot on entry.
ErrorReport* Untouched() {
  // The address of a private static is not null and cannot be that of a real report, so finding it
  // after a call shows that the export left the slot alone.
  static char marker;
  return reinterpret_cast<ErrorReport*>(&marker);
}

void AppendLine(const char* utf8Line, void* context) {
  // The context must be the vector registered with the sink; the line is copied into a string and
  // need not outlive the call.
  static_cast<std::vector<std::string>*>(context)->push_back(utf8Line);
}

// Sends the report printer's lines to `lines` while it lives.
class PrintedLines {
 public:
  // The sink keeps a raw pointer to the vector, so the vector must outlive this object.
  explicit PrintedLines(std::vector<std::string>& lines) { zkerr_test_SetPrintSink(AppendLine, &lines); }
  ~PrintedLines() { zkerr_test_SetPrintSink(nullptr, nullptr); }
  // A copy's destructor would switch the sink off while the first object still relied on it.
  PrintedLines(const PrintedLines&) = delete;
  PrintedLines& operator=(const PrintedLines&) = delete;
};

// Messages of the chain in *slot, outermost first; releases the chain and clears the slot.
std::vector<std::string> TakeReport(ErrorReport** slot) {
  std::vector<std::string> messages;
  for (const ErrorReport* r = *slot; r != nullptr; r = zkerr_ReportPrevious(r)) {
    messages.push_back(zktxt::ToUtf8(zkerr_ReportMessage(r)));
  }
  zkerr_DeleteErrorReportEx(slot);
  return messages;
}

// One trip through the exports, with two flags that relax the rules under a fault. Without a fault
// both are true; with kLibraryThrows only reported_ is; with kAllocationRefused neither is.
class Road {
 public:
  Road(const PluginExports& exports, const std::string& imageUtf8, InjectedFault fault)
      : exports_(exports),
        consistent_(fault == InjectedFault::kNone),
        reported_(fault != InjectedFault::kAllocationRefused),
        image_(zktxt::Utf8ToUtf16(imageUtf8)) {
    const size_t dot = imageUtf8.find_last_of('.');
    const size_t slash = imageUtf8.find_last_of('/');
    // The dot counts only after the last slash, so a dotted folder is not cut. In /a.b/scene the
    // dot is at 2 and the slash at 4, which gives /a.b/scene.xml; /a/scene.tif gives /a/scene.xml.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    support_ = zktxt::Utf8ToUtf16((hasExtension ? imageUtf8.substr(0, dot) : imageUtf8) + ".xml");
  }

  RoadOutcome Run() {
    const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
    {
      PrintedLines capture(outcome_.printed);
      CheckValidity();
      CheckIdentification();
      CheckExtraction();
      CheckParametersOfBareHandle();
    }
    // Counted against the level before the first call, so blocks that were already live do not
    // matter. A negative difference is a violation too.
    outcome_.liveBlocksLeft = zkmsc_test_HeapStats().liveBlocks - liveBefore;
    if (outcome_.liveBlocksLeft != 0) Violation("host-heap blocks left live after the road");
    return outcome_;
  }

 private:
  void Violation(std::string rule) { outcome_.violations.push_back(std::move(rule)); }

  // Clears a slot an export left untouched, so that nothing tries to release the marker.
  void RequireCleared(ErrorReport** slot, const char* exportName) {
    if (*slot != Untouched()) return;
    Violation(std::string(exportName) + " did not clear the report slot");
    *slot = nullptr;
  }

  void CheckValidity() {
    // -1 is neither allowed answer, so an export that never writes *valid is caught below.
    int32_t valid = -1;
    const int32_t result = exports_.isFileValid(image_.c_str(), nullptr, &valid);
    outcome_.valid = valid;
    if (result != valid || (valid != 0 && valid != 1)) Violation("IsFileValid: result and *valid are not one 0 or 1");
  }

  void CheckIdentification() {
    int32_t found = -1;
    ErrorReport* err = Untouched();
    StringList* list = exports_.identifySupportFiles(image_.c_str(), nullptr, &found, &err);
    RequireCleared(&err, "IdentifySupportFiles");
    if (err != nullptr) {
      Violation("IdentifySupportFiles handed over a report");
      TakeReport(&err);
    }
    // The count is tested before strings[0] is read, so an empty list is reported without touching
    // an entry. The comparison with a std::u16string is by characters, not by pointer.
    if (list != nullptr && (found != 1 || list->count != 1 || list->strings[0] != support_)) {
      Violation("IdentifySupportFiles: the list is not the support file alone with *found 1");
    }
    // Only a refused allocation excuses a missing list; a throwing library does not.
    if (reported_ && list == nullptr) Violation("IdentifySupportFiles did not list an existing support file");
    zkstr_StringListFree(list);
  }

  // The record must be complete when there is one; the out-values are cleared in any case.
  void CheckRecord(const GenericParameters* record, int32_t intOut, double doubleOut) {
    if (intOut != 0 || doubleOut != 0.0) Violation("ExtractGenericParams did not clear *intOut and *doubleOut");
    // Callers pass null after a failure as well, for the sake of the out-value check above.
    if (record == nullptr) return;
    // dateLength counts the terminator: a date of 10 characters must come with 11.
    if (record->sampleCount != 201 || record->samples == nullptr || record->lookAngleCoeffCount != 7 ||
        record->lookAngleCoeffs == nullptr || record->date == nullptr ||
        record->dateLength != zktxt_Text_strlen(record->date) + 1) {
      Violation("ExtractGenericParams returned an incomplete record");
    }
  }

  void CheckExtraction() {
    // The entries point into the two member strings, so the list is only lent to the export and
    // nothing in it is released here.
    ZkChar* entries[] = {image_.data(), support_.data()};
    const StringList list{2, entries};
    ErrorReport* err = Untouched();
    SensorMetaData* handle = exports_.extractSensorMetaData(&list, image_.c_str(), &err);
    RequireCleared(&err, "ExtractSensorMetaData");
    outcome_.extracted = handle != nullptr;
    // Noted before TakeReport, which empties the slot.
    const bool reported = err != nullptr;
    outcome_.extractReport = TakeReport(&err);
    if (handle != nullptr) {
      if (reported) Violation("ExtractSensorMetaData gave a handle and a report");
      if (handle->dimData == nullptr) Violation("ExtractSensorMetaData gave a handle without a tree");
      if (handle->supportFileName == nullptr || handle->supportFileName != support_ ||
          handle->imageFileName == nullptr || handle->imageFileName != image_) {
        Violation("ExtractSensorMetaData: the handle's file names are not those passed");
      }
      // A fault that hits just the validity call makes it answer 0 while extraction still
      // succeeds, so the two are compared only in a run without a fault.
      if (consistent_ && outcome_.valid != 1) Violation("a support file that is not valid was extracted");
      CheckParametersOfHandle(handle);
    } else {
      CheckLoadFailure(outcome_.extractReport, "Failed in loading Pleiades metadata.", "ExtractSensorMetaData");
    }
    // Reached on both branches, so the export is also called with a null handle after a failed
    // extraction.
    exports_.freeSensorMetaData(handle, nullptr);
  }

  // Expects exactly two messages, the outer one first as TakeReport orders them. An empty report
  // passes only when an allocation was refused, and then no printed cause is demanded either.
  void CheckLoadFailure(const std::vector<std::string>& report, const char* outer, const char* exportName) {
    if (report.empty()) {
      if (reported_) Violation(std::string(exportName) + " failed without a report");
      return;
    }
    if (report.size() != 2 || report[0] != outer || report[1] != "Cannot load metadata") {
      Violation(std::string(exportName) + ": the report is not \"" + outer + "\" after \"Cannot load metadata\"");
    }
    // This looks at the lines of the whole road so far, so a line from an earlier step satisfies
    // it; the bare-handle step compares sizes itself.
    if (outcome_.printed.empty()) Violation(std::string(exportName) + ": the cause of a failed load was not printed");
  }

  void CheckParametersOfHandle(SensorMetaData* handle) {
    // Starting values other than 0 let CheckRecord tell a cleared out-value from an untouched one.
    int32_t intOut = -1;
    double doubleOut = -1.0;
    ErrorReport* err = Untouched();
    GenericParameters* record = exports_.extractGenericParams(handle, nullptr, 0, &intOut, &doubleOut, &err);
    RequireCleared(&err, "ExtractGenericParams");
    const bool reported = err != nullptr;
    outcome_.parametersReport = TakeReport(&err);
    if (record != nullptr && reported) Violation("ExtractGenericParams gave a record and a report");
    if (handle->dimData == nullptr) Violation("ExtractGenericParams lost the handle's tree");
    CheckRecord(record, intOut, doubleOut);
    outcome_.parameters = record != nullptr;
    // A tree the record cannot be made from (too short a footprint, say) is refused with a report.
    if (reported_ && record == nullptr && !reported) {
      Violation("ExtractGenericParams gave neither a record nor a report for an extracted handle");
    }
    // The refill hands this same record back to the export, so it must come before the release.
    if (record != nullptr) CheckRefill(handle, record);
    ReleaseGenericParameters(record);
  }

  // The host passes the record back: it is refilled in place, or left complete when that fails.
  void CheckRefill(SensorMetaData* handle, GenericParameters* record) {
    int32_t intOut = -1;
    double doubleOut = -1.0;
    ErrorReport* err = Untouched();
    GenericParameters* refilled = exports_.extractGenericParams(handle, record, 0, &intOut, &doubleOut, &err);
    RequireCleared(&err, "ExtractGenericParams");
    if (refilled != record) Violation("ExtractGenericParams did not give back the record passed to it");
    // Under an injected fault the refill may fail, but the record still has to pass the check
    // below.
    if (reported_ && consistent_ && err != nullptr) Violation("ExtractGenericParams could not refill its own record");
    TakeReport(&err);
    // Checks the record passed in, not the pointer returned, because the caller goes on to release
    // that one.
    CheckRecord(record, intOut, doubleOut);
  }

  // A handle the host made itself, with a support file but no tree: the export loads the tree.
  void CheckParametersOfBareHandle() {
    auto* bare = static_cast<SensorMetaData*>(zkmsc_HeapCalloc(1, sizeof(SensorMetaData)));
    if (bare == nullptr) return;  // the road's own allocation was refused; nothing to try
    // The handle and both names are released nowhere in this method but through freeSensorMetaData
    // at its end, so they must come from the host's allocators.
    bare->imageFileName = zkstr_Duplicate(image_.c_str());
    bare->supportFileName = zkstr_Duplicate(support_.c_str());
    // Either copy may be null when an allocation is refused. The export is then skipped, but the
    // handle is still freed with whichever name it has.
    if (bare->imageFileName != nullptr && bare->supportFileName != nullptr) {
      int32_t intOut = -1;
      double doubleOut = -1.0;
      ErrorReport* err = Untouched();
      // Extraction may already have printed its own cause, so only growth beyond this count shows
      // that this load printed one.
      const size_t printedBefore = outcome_.printed.size();
      GenericParameters* record = exports_.extractGenericParams(bare, nullptr, 0, &intOut, &doubleOut, &err);
      RequireCleared(&err, "ExtractGenericParams");
      const bool reported = err != nullptr;
      outcome_.bareReport = TakeReport(&err);
      CheckRecord(record, intOut, doubleOut);
      outcome_.parametersFromBareHandle = record != nullptr;
      // Without a record, dimData tells the failures apart: still null means the load failed and
      // the load rules apply; set means the tree was read but the record was refused, which calls
      // for a report alone.
      if (record != nullptr) {
        if (reported) Violation("ExtractGenericParams gave a record and a report");
        if (bare->dimData == nullptr) Violation("ExtractGenericParams did not keep the tree it loaded");
      } else if (bare->dimData == nullptr) {
        if (reported && outcome_.printed.size() == printedBefore) {
          Violation("ExtractGenericParams: the cause of a failed load was not printed");
        }
        CheckLoadFailure(outcome_.bareReport, "Failed in loading metadata.", "ExtractGenericParams");
      } else if (reported_ && !reported) {
        Violation("ExtractGenericParams loaded the tree but gave neither a record nor a report");
      }
      // Both routes read the same file, so without a fault they must agree on the tree and on the
      // record. CheckExtraction must have run first to set the values compared here.
      if (consistent_ && ((bare->dimData != nullptr) != outcome_.extracted ||
                          outcome_.parametersFromBareHandle != outcome_.parameters)) {
        Violation("loading through ExtractGenericParams and through ExtractSensorMetaData disagree");
      }
      ReleaseGenericParameters(record);
    }
    exports_.freeSensorMetaData(bare, nullptr);
  }

  // Held by reference, so the caller's exports must outlive the Road.
  const PluginExports& exports_;
  const bool consistent_;  // every call sees the same document the same way
  const bool reported_;    // every failure that has a report argument comes with its report
  // Both paths stay non-const because their data() goes into a list of mutable strings.
  std::u16string image_;
  std::u16string support_;
  RoadOutcome outcome_;
};

void List(std::ostringstream& out, const char* title, const std::vector<std::string>& lines) {
  out << title << ":";
  // An empty list still gets its title, which shows that nothing was collected.
  for (const std::string& line : lines) out << "\n    " << line;
  out << "\n";
}

}  // namespace

RoadOutcome RunWholeRoad(const PluginExports& exports, const std::string& imageUtf8, InjectedFault fault) {
  // A new Road for each call keeps one run's violations and printed lines out of the next.
  return Road(exports, imageUtf8, fault).Run();
}

std::string Describe(const RoadOutcome& outcome) {
  std::ostringstream out;
  out << "valid " << outcome.valid << ", extracted " << outcome.extracted << ", parameters " << outcome.parameters
      << ", parameters from a bare handle " << outcome.parametersFromBareHandle << ", live blocks left "
      << outcome.liveBlocksLeft << "\n";
  List(out, "  extraction report", outcome.extractReport);
  List(out, "  parameters report", outcome.parametersReport);
  List(out, "  bare-handle report", outcome.bareReport);
  List(out, "  printed", outcome.printed);
  List(out, "  violations", outcome.violations);
  return out.str();
}
