/*
 * Sends the lines the toolkit prints to the capture open on the current thread, and puts statuses,
 * failed steps and error reports into words. Lines arrive here once CapturePluginPrinting has
 * installed the sink. Captures then nest like a stack: each takes over on construction and gives
 * way to the one before it on destruction.
 */
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

#include <cstdio>
#include <string_view>

#include "host/toolkit/host_extras.h"

namespace {

// The capture open on this thread, innermost first.
thread_local PrintedLines* currentLines = nullptr;

// A captured line is stored without TerminalText, so whoever prints it later must apply that, as
// PrintedChain does; a line that no capture takes is passed through it here.
extern "C" void DeliverPrintedLine(const char* line, void*) {
  if (currentLines != nullptr) {
    currentLines->Add(line);
  } else {
    std::fprintf(stderr, "%s\n", TerminalText(line).c_str());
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
    case SceneStatus::kDuplicate:
      return "duplicate";
    case SceneStatus::kSkipped:
      return "skipped";
    case SceneStatus::kIncomplete:
      return "incomplete";
  }
  return "";
}

// The report's text comes out through the print sink, so a capture of its own collects it; being
// the innermost, it also keeps these lines out of a capture already open.
std::string PrintedChain(const ErrorReport* report, const SceneTarget& target) {
  const PrintedLines lines(&target);
  zkerr_PrintErrorReport(report, 0, 2);
  std::string text;
  for (const std::string& line : lines.Lines()) text += TerminalText(line) + '\n';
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

std::string PrintedCause(const std::vector<std::string>& printed) {
  // The toolkit's printer writes a chain's outermost report as "error: Function (line N): message"
  // (warning: and note: for lesser ones), its causes indented below it.
  for (size_t i = printed.size(); i-- > 0;) {  // the last report printed first
    const std::string_view text(printed[i]);
    if (!text.starts_with("error: ") && !text.starts_with("warning: ") && !text.starts_with("note: ")) continue;
    const size_t place = text.find(" (line ");
    if (place == std::string_view::npos) continue;
    // Searched from the line number onwards, so a "): " earlier in the line does not cut the
    // message too soon.
    const size_t end = text.find("): ", place);
    if (end == std::string_view::npos) continue;
    return std::string(text.substr(end + 3));
  }
  return "";
}

void CapturePluginPrinting() { zkerr_SetPrintSink(DeliverPrintedLine, nullptr); }

// The previous capture is saved before the body replaces it, so captures must end on their own
// thread, in reverse order of opening.
PrintedLines::PrintedLines(const SceneTarget* target) : target_(target), outer_(currentLines) { currentLines = this; }

PrintedLines::~PrintedLines() { currentLines = outer_; }

void PrintedLines::Add(const char* line) { lines_.push_back(target_ != nullptr ? target_->ShownText(line) : line); }

void WriteSceneOutput(const SceneOutput& output) { WriteLines(output.out, output.err); }
