#include "host/program/scene_run.h"

#include <cstdio>

#include "host/toolkit/toolkit_testing.h"

namespace {

// The capture open on this thread, innermost first.
thread_local PrintedLines* currentLines = nullptr;

extern "C" void DeliverPrintedLine(const char* line, void*) {
  if (currentLines != nullptr) {
    currentLines->Add(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

}  // namespace

const char* SceneStatusName(SceneStatus status) {
  switch (status) {
    case SceneStatus::kLoaded:
      return "loaded";
    case SceneStatus::kValid:
      return "valid";
    case SceneStatus::kInvalid:
      return "invalid";
    case SceneStatus::kFailed:
      return "failed";
    case SceneStatus::kUnreadable:
      return "unreadable";
    case SceneStatus::kSkipped:
      return "skipped";
  }
  return "";
}

std::vector<ReportLine> ReportChain(const ErrorReport* report, const SceneTarget& target) {
  std::vector<ReportLine> chain;
  for (const ErrorReport* r = report; r != nullptr; r = zkerr_ReportPrevious(r)) {
    chain.push_back({zkerr_ReportSeverity(r), target.ShownText(zktxt::ToUtf8(zkerr_ReportFunction(r)) + " (line " +
                                                               std::to_string(zkerr_ReportLine(r)) +
                                                               "): " + zktxt::ToUtf8(zkerr_ReportMessage(r)))});
  }
  return chain;
}

std::string PrintedChain(const std::vector<ReportLine>& chain) {
  std::string text;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i == 0) {
      const int severity = chain[i].severity;
      text += std::string("  ") + (severity >= 2 ? "error" : severity == 1 ? "warning" : "note") + ": ";
    } else {
      text += "    caused by: ";
    }
    text += chain[i].text + '\n';
  }
  return text;
}

const char* RoadFailureText(RoadStep step) {
  switch (step) {
    case RoadStep::kSupportFiles:
      return "no support file beside it (the plug-in looks for the image's name with the extension .xml), "
             "and no product document of its folder names it";
    case RoadStep::kExtraction:
      return "the plug-in could not load its metadata";
    case RoadStep::kGenericParameters:
      return "the plug-in could not make its generic parameters";
    case RoadStep::kNone:
      break;
  }
  return "the road did not fail";
}

void CapturePluginPrinting() { zkerr_SetPrintSink(DeliverPrintedLine, nullptr); }

PrintedLines::PrintedLines(const SceneTarget* target) : target_(target), outer_(currentLines) { currentLines = this; }

PrintedLines::~PrintedLines() { currentLines = outer_; }

void PrintedLines::Add(const char* line) { lines_.push_back(target_ != nullptr ? target_->ShownText(line) : line); }

void WriteSceneOutput(const SceneOutput& output) {
  const auto lock = LockOutput();
  if (Interrupted()) return;
  std::fwrite(output.out.data(), 1, output.out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(output.err.data(), 1, output.err.size(), stderr);
  std::fflush(stderr);
}
