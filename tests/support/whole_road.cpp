/*
 * Takes the plug-in's exports through the calls a host makes and collects broken rules as text
 * instead of stopping at the first. One Road object runs the steps in a fixed order, since later
 * ones compare with what earlier ones stored in the outcome: extraction with the validity answer,
 * the bare handle with the extraction and its parameters. The injected fault decides through two
 * flags how strict the steps are. A count of host-heap blocks encloses all steps, and a capture of
 * printed reports lies inside it.
 */
#include "tests/support/whole_road.h"

#include <sstream>
#include <utility>

#include "host/plugin_loader/scene_road.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/printed_reports.h"
#include "tests/support/record_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// The support file the plug-in must name for an image: its path with the extension .xml.
std::u16string SupportFileOf(const std::string& imageUtf8) {
  // A dot counts only after the last slash: "a.b/scene.tif" and "a.b/scene" both become
  // "a.b/scene.xml".
  const size_t dot = imageUtf8.find_last_of('.');
  const size_t slash = imageUtf8.find_last_of('/');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return HostTextOf((hasExtension ? imageUtf8.substr(0, dot) : imageUtf8) + ".xml");
}

// The validity test and the support-file lookup are given no folder: the plug-in must not need it.
SceneNames WithoutFolder(SceneNames scene) {
  scene.directory.clear();
  return scene;
}

// One run over one image. Run moves the outcome out, so an object is good for a single call, and
// the exports are held by reference and must outlive it.
class Road {
 public:
  // No fault sets both flags and a refused allocation clears both; any other fault clears
  // consistent_ but still demands reports.
  Road(const PluginExports& exports, const std::string& imageUtf8, InjectedFault fault)
      : exports_(exports),
        consistent_(fault == InjectedFault::kNone),
        reported_(fault != InjectedFault::kAllocationRefused),
        scene_(WithoutFolder(SceneNames(imageUtf8))),
        support_(SupportFileOf(imageUtf8)) {}

  RoadOutcome Run() {
    const HeapDelta heap;
    {
      // The steps read the lines through printed_, which is valid only inside this block; the
      // lines are taken into the outcome before the capture ends.
      const PrintedReports printed;
      printed_ = &printed;
      CheckValidity();
      CheckIdentification();
      CheckExtraction();
      CheckParametersOfBareHandle();
      outcome_.printed = printed.Lines();
      printed_ = nullptr;
    }
    // By now the answers and handles of all steps have gone out of scope, so a block still live
    // was not given back.
    outcome_.liveBlocksLeft = heap.LiveBlocks();
    if (outcome_.liveBlocksLeft != 0) Violation("host-heap blocks left live after the road");
    return std::move(outcome_);
  }

 private:
  void Violation(std::string rule) { outcome_.violations.push_back(std::move(rule)); }

  // Every export must clear the caller's report slot on entry; the steps preset it to a marker.
  void RequireCleared(bool cleared, const char* exportName) {
    if (!cleared) Violation(std::string(exportName) + " did not clear the report slot");
  }

  void CheckValidity() {
    const ValidityAnswer answer = CallIsFileValid(exports_, scene_);
    outcome_.valid = answer.valid;
    // A result of 1 with *valid 0 breaks the rule, and so does 2 in both.
    if (answer.result != answer.valid || (answer.valid != 0 && answer.valid != 1)) {
      Violation("IsFileValid: result and *valid are not one 0 or 1");
    }
  }

  void CheckIdentification() {
    const SupportFilesAnswer answer = CallIdentifySupportFiles(exports_, scene_);
    RequireCleared(answer.reportSlotCleared, "IdentifySupportFiles");
    if (answer.report != nullptr) Violation("IdentifySupportFiles handed over a report");
    const StringList* list = answer.list.get();
    // The count is tested before strings[0] is read. A missing list passes here, because the next
    // test deals with it and accepts it after a refused allocation.
    if (list != nullptr && (answer.found != 1 || list->count != 1 || list->strings[0] != support_)) {
      Violation("IdentifySupportFiles: the list is not the support file alone with *found 1");
    }
    if (reported_ && list == nullptr) Violation("IdentifySupportFiles did not list an existing support file");
  }

  // The record must be complete when there is one; the out-values are cleared in any case.
  void CheckRecord(const GenericParametersAnswer& answer, const GenericParameters* record) {
    if (answer.intOut != 0 || answer.doubleOut != 0.0) {
      Violation("ExtractGenericParams did not clear *intOut and *doubleOut");
    }
    if (record == nullptr) return;
    for (const std::string& defect : RecordDefects(*record)) {
      Violation("ExtractGenericParams returned an incomplete record: " + defect);
    }
  }

  // The host's list holds the image before its support file: the plug-in must take the .xml entry.
  void CheckExtraction() {
    // The list borrows the buffers of scene_ and support_ without copying, so neither may change
    // while it is in use.
    ZkChar* entries[] = {scene_.image.data(), support_.data()};
    const StringList list{2, entries};
    ExtractionAnswer answer = CallExtractSensorMetaData(exports_, &list, scene_);
    RequireCleared(answer.reportSlotCleared, "ExtractSensorMetaData");
    SensorMetaData* handle = answer.metaData.get();
    outcome_.extracted = handle != nullptr;
    // Whether there was a report and what it said are saved before the reset, which ends the
    // report's life.
    const bool reported = answer.report != nullptr;
    outcome_.extractReport = ReportMessages(answer.report.get());
    answer.report.reset();
    if (handle != nullptr) {
      if (reported) Violation("ExtractSensorMetaData gave a handle and a report");
      if (handle->dimData == nullptr) Violation("ExtractSensorMetaData gave a handle without a tree");
      if (handle->dimData != nullptr) outcome_.emptyTexts = EmptyTreeTexts(*handle->dimData);
      // Each name is tested for null before it is compared as text with the string that was
      // passed.
      if (handle->supportFileName == nullptr || handle->supportFileName != support_ ||
          handle->imageFileName == nullptr || handle->imageFileName != scene_.image) {
        Violation("ExtractSensorMetaData: the handle's file names are not those passed");
      }
      // Under an injected fault the validity test and the extraction may have met different
      // conditions, so their answers are compared only without one.
      if (consistent_ && outcome_.valid != 1) Violation("a support file that is not valid was extracted");
      // answer.metaData still owns the handle, which therefore lives through the parameter checks.
      CheckParametersOfHandle(handle);
    } else {
      CheckLoadFailure(outcome_.extractReport, "Failed in loading Pleiades metadata.", "ExtractSensorMetaData");
      // A host may give back the null it received.
      exports_.freeSensorMetaData(nullptr, nullptr);
    }
  }

  // Expects exactly two messages, the export's own outermost and the load's below it. An empty
  // report ends the check, and is a violation unless an allocation was refused.
  void CheckLoadFailure(const std::vector<std::string>& report, const char* outer, const char* exportName) {
    if (report.empty()) {
      if (reported_) Violation(std::string(exportName) + " failed without a report");
      return;
    }
    if (report.size() != 2 || report[0] != outer || report[1] != "Cannot load metadata") {
      Violation(std::string(exportName) + ": the report is not \"" + outer + "\" after \"Cannot load metadata\"");
    }
    if (printed_->Lines().empty()) {
      Violation(std::string(exportName) + ": the cause of a failed load was not printed");
    }
  }

  void CheckParametersOfHandle(SensorMetaData* handle) {
    GenericParametersAnswer answer = CallExtractGenericParams(exports_, handle);
    RequireCleared(answer.reportSlotCleared, "ExtractGenericParams");
    const bool reported = answer.report != nullptr;
    outcome_.parametersReport = ReportMessages(answer.report.get());
    answer.report.reset();
    GenericParameters* record = answer.returned;
    if (record != nullptr && reported) Violation("ExtractGenericParams gave a record and a report");
    // Asking for parameters must leave the tree in place, also when no record comes back.
    if (handle->dimData == nullptr) Violation("ExtractGenericParams lost the handle's tree");
    CheckRecord(answer, record);
    outcome_.parameters = record != nullptr;
    // A tree the record cannot be made from (too short a footprint, say) is refused with a report.
    if (reported_ && record == nullptr && !reported) {
      Violation("ExtractGenericParams gave neither a record nor a report for an extracted handle");
    }
    if (record != nullptr) CheckRefill(handle, record);
  }

  // The host passes the record back: it is refilled in place, or left complete when that fails.
  void CheckRefill(SensorMetaData* handle, GenericParameters* record) {
    GenericParametersAnswer answer = CallExtractGenericParams(exports_, handle, record);
    RequireCleared(answer.reportSlotCleared, "ExtractGenericParams");
    if (answer.returned != record) Violation("ExtractGenericParams did not give back the record passed to it");
    // An injected fault can strike this call although the first one went through, so a report is a
    // violation only without a fault.
    if (reported_ && consistent_ && answer.report != nullptr) {
      Violation("ExtractGenericParams could not refill its own record");
    }
    answer.report.reset();
    CheckRecord(answer, record);
  }

  // A handle the host made itself, with a support file but no tree: the export loads the tree.
  void CheckParametersOfBareHandle() {
    const OwnedMetaData bare = NewBareHandle(exports_.freeSensorMetaData, scene_.image, support_);
    if (bare == nullptr) return;  // the road's own allocation was refused; nothing to try
    // NewBareHandle leaves a refused name null, and without both names the case under test does
    // not exist.
    if (bare->imageFileName == nullptr || bare->supportFileName == nullptr) return;
    // Earlier steps may have printed already, so the bare load is judged by whether the number of
    // lines grows.
    const size_t printedBefore = printed_->Lines().size();
    GenericParametersAnswer answer = CallExtractGenericParams(exports_, bare.get());
    RequireCleared(answer.reportSlotCleared, "ExtractGenericParams");
    const bool reported = answer.report != nullptr;
    outcome_.bareReport = ReportMessages(answer.report.get());
    answer.report.reset();
    const GenericParameters* record = answer.returned;
    CheckRecord(answer, record);
    outcome_.parametersFromBareHandle = record != nullptr;
    outcome_.bareLoaded = bare->dimData != nullptr;
    if (bare->dimData != nullptr) outcome_.bareEmptyTexts = EmptyTreeTexts(*bare->dimData);
    // Three endings are told apart: a record, which needs its tree kept; no tree, which is a
    // failed load with the load's messages; and a tree without a record, which needs a report of
    // its own.
    if (record != nullptr) {
      if (reported) Violation("ExtractGenericParams gave a record and a report");
      if (bare->dimData == nullptr) Violation("ExtractGenericParams did not keep the tree it loaded");
    } else if (bare->dimData == nullptr) {
      if (reported && printed_->Lines().size() == printedBefore) {
        Violation("ExtractGenericParams: the cause of a failed load was not printed");
      }
      CheckLoadFailure(outcome_.bareReport, "Failed in loading metadata.", "ExtractGenericParams");
    } else if (reported_ && !reported) {
      Violation("ExtractGenericParams loaded the tree but gave neither a record nor a report");
    }
    // Both ways read the same document: if extraction gave a handle but no record, the bare handle
    // must end with a tree and no record too.
    if (consistent_ && ((bare->dimData != nullptr) != outcome_.extracted ||
                        outcome_.parametersFromBareHandle != outcome_.parameters)) {
      Violation("loading through ExtractGenericParams and through ExtractSensorMetaData disagree");
    }
  }

  const PluginExports& exports_;
  const bool consistent_;  // every call sees the same document the same way
  const bool reported_;    // every failure that has a report argument comes with its report
  SceneNames scene_;
  std::u16string support_;
  const PrintedReports* printed_ = nullptr;  // the report printer's lines while the road runs
  RoadOutcome outcome_;
};

// An empty list prints its title alone, so its section still shows in the description.
void List(std::ostringstream& out, const char* title, const std::vector<std::string>& lines) {
  out << title << ":";
  for (const std::string& line : lines) out << "\n    " << line;
  out << "\n";
}

}  // namespace

RoadOutcome RunWholeRoad(const PluginExports& exports, const std::string& imageUtf8, InjectedFault fault) {
  return Road(exports, imageUtf8, fault).Run();
}

RoadOutcome RunWholeRoadOn(const PluginExports& exports, std::string_view supportFileBytes, InjectedFault fault) {
  // The folder must outlive the run, which reads scene.xml from it. scene.tif is only a name: no
  // image is written.
  const TempFolder folder;
  folder.Write("scene.xml", supportFileBytes);
  return RunWholeRoad(exports, (folder.Path() / "scene.tif").string(), fault);
}

std::string Describe(const RoadOutcome& outcome) {
  std::ostringstream out;
  out << "valid " << outcome.valid << ", extracted " << outcome.extracted << ", parameters " << outcome.parameters
      << ", parameters from a bare handle " << outcome.parametersFromBareHandle << ", live blocks left "
      << outcome.liveBlocksLeft << "\n";
  List(out, "  extraction report", outcome.extractReport);
  List(out, "  empty or null texts of the tree", outcome.emptyTexts);
  List(out, "  parameters report", outcome.parametersReport);
  List(out, "  bare-handle report", outcome.bareReport);
  List(out, "  empty or null texts of the bare handle's tree", outcome.bareEmptyTexts);
  List(out, "  printed", outcome.printed);
  List(out, "  violations", outcome.violations);
  return out.str();
}
