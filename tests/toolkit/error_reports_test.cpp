// Error reports: the chain keeps copies of every field, prints one line per report outermost
// first, and is released as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/toolkit/report_slot.h"

namespace {

// The context must be the vector handed to zkerr_SetPrintSink together with this function.
void CollectLine(const char* line, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// Captures what zkerr_PrintErrorReport prints while it lives.
struct PrintedLines {
  std::vector<std::string> lines;
  // The sink keeps the address of lines, so the object must stay where it is, hence no copies, and
  // the destructor takes the sink away before the vector goes.
  PrintedLines() { zkerr_SetPrintSink(CollectLine, &lines); }
  ~PrintedLines() { zkerr_SetPrintSink(nullptr, nullptr); }
  PrintedLines(const PrintedLines&) = delete;
  PrintedLines& operator=(const PrintedLines&) = delete;
};

TEST(ErrorReports, ChainCopiesItsFieldsAndPrintsOutermostFirst) {
  std::u16string function = u"LoadDIMDataIntoMetaData";
  std::u16string message = u"Cannot load metadata";
  ReportSlot slot;
  slot.report = zkerr_CreateErrorReport(function.c_str(), 88, 2, nullptr, message.c_str(), nullptr);
  // Both sources change after the report is made; had it kept pointers instead of copies, the
  // checks of the cause below would fail.
  function.assign(u"overwritten");
  message.assign(u"overwritten");
  // The first report goes in as the previous one and its place in the slot is taken by the new
  // one, so the slot holds the outermost report and reaches the cause through it.
  slot.report = zkerr_CreateErrorReport(u"ExtractSensorMetaData", 120, 2, slot.report,
                                        u"Failed in loading Pl\u00E9iades metadata.", nullptr);

  EXPECT_EQ(zktxt::ToUtf8(zkerr_ReportFunction(slot.report)), "ExtractSensorMetaData");
  EXPECT_EQ(zkerr_ReportLine(slot.report), 120);
  EXPECT_EQ(zkerr_ReportSeverity(slot.report), 2);
  const ErrorReport* cause = zkerr_ReportPrevious(slot.report);
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(zktxt::ToUtf8(zkerr_ReportFunction(cause)), "LoadDIMDataIntoMetaData");
  EXPECT_EQ(zktxt::ToUtf8(zkerr_ReportMessage(cause)), "Cannot load metadata");
  EXPECT_EQ(zkerr_ReportLine(cause), 88);
  EXPECT_EQ(zkerr_ReportPrevious(cause), nullptr);

  PrintedLines printed;
  zkerr_PrintErrorReport(slot.report, 0, 0);
  const std::vector<std::string> expected = {
      "error: ExtractSensorMetaData (line 120): Failed in loading Pl\xC3\xA9iades metadata.",
      "  caused by: LoadDIMDataIntoMetaData (line 88): Cannot load metadata"};
  EXPECT_EQ(printed.lines, expected);
}

TEST(ErrorReports, PrintsToStandardErrorWithoutSink) {
  ReportSlot slot;
  slot.report = zkerr_CreateErrorReport(u"Inner", 7, 2, nullptr, u"detailed cause", nullptr);
  slot.report = zkerr_CreateErrorReport(u"Outer", 9, 2, slot.report, u"outer message", nullptr);
  // No PrintedLines lives in this test, so no sink is set and the lines go to standard error, each
  // ended by a newline.
  testing::internal::CaptureStderr();
  zkerr_PrintErrorReport(slot.report, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: Outer (line 9): outer message\n  caused by: Inner (line 7): detailed cause\n");
}

TEST(ErrorReports, NullFieldsAndNullReportsAreHarmless) {
  ReportSlot slot;
  slot.report = zkerr_CreateErrorReport(nullptr, 1, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(zktxt::ToUtf8(zkerr_ReportMessage(slot.report)), "");
  PrintedLines printed;
  // The last argument indents the line by two spaces, and severity 1 prints as a warning where 2
  // prints as an error. Null function and message leave empty places in the line; the null report
  // printed next adds no line, so the count stays 1.
  zkerr_PrintErrorReport(slot.report, 0, 2);
  zkerr_PrintErrorReport(nullptr, 0, 0);
  ASSERT_EQ(printed.lines.size(), 1u);
  EXPECT_EQ(printed.lines[0], "  warning:  (line 1): ");
  EXPECT_EQ(zkerr_ReportMessage(nullptr), nullptr);
  EXPECT_EQ(zkerr_ReportPrevious(nullptr), nullptr);
  zkerr_DeleteErrorReportEx(nullptr);
}

// Reports are plain objects of the toolkit; a long chain is released iteratively and the slot
// cleared. LeakSanitizer checks that nothing of the chain stays behind.
TEST(ErrorReports, DeleteReleasesTheWholeChainAndClearsTheSlot) {
  ErrorReport* chain = nullptr;
  for (int32_t i = 0; i < 100000; ++i) chain = zkerr_CreateErrorReport(u"Step", i, 2, chain, u"failed", nullptr);
  EXPECT_EQ(zkerr_ReportLine(chain), 99999);
  zkerr_DeleteErrorReportEx(&chain);
  EXPECT_EQ(chain, nullptr);
}

}  // namespace
