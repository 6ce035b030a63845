// The plug-in as the host loads it, on support files that are no plain document of a plain name: a
// FIFO (there from the start, or renamed over the document between the calls' steps), a delivery's RPC
// document, and a folder named in Latin-1. Every call that could hang runs in a child process with a
// deadline, so that a hang fails the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "dimap/dimap_testing.h"
#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "tests/support/document_folders.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/printed_reports.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPhrDocument = RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML");
const fs::path kPneoDocument = RealDocument("pneo", "DIM_PNEO3_202111071029126_PAN_trimmed.XML");
const fs::path kPneoRpcDocument = RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML");

void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// The plug-in's answers for one image, as the host asks them in turn.
struct Answers {
  int32_t valid = -1;
  int32_t found = -1;
  bool extracted = false;
  std::string report;  // of the extraction, when it failed
};

class OddSupportFiles : public testing::Test {
 protected:
  const PluginExports& Exports() const { return BuildPlugin().Exports(); }

  int32_t IsValid(const fs::path& image) const {
    const ValidityAnswer answer = CallIsFileValid(Exports(), SceneNames(image));
    return answer.result == answer.valid ? answer.result : -2;  // the result and *valid always agree
  }

  // Extraction from a list that holds the support file; the handle is released at once.
  bool Extract(const fs::path& image, const fs::path& support, std::string* report = nullptr) const {
    const OwnedStringList list(zkstr_StringListAppend(nullptr, HostTextOf(support).c_str(), nullptr));
    const ExtractionAnswer answer = CallExtractSensorMetaData(Exports(), list.get(), SceneNames(image));
    if (report != nullptr && answer.report != nullptr)
      *report = zktxt::ToUtf8(zkerr_ReportMessage(answer.report.get()));
    return answer.metaData != nullptr && answer.metaData->dimData != nullptr;
  }

  Answers Ask(const fs::path& image, const fs::path& support) const {
    Answers answers;
    answers.valid = IsValid(image);
    answers.found = CallIdentifySupportFiles(Exports(), SceneNames(image)).found;
    answers.extracted = Extract(image, support, &answers.report);
    return answers;
  }

  TempFolder folder_;
};

TEST_F(OddSupportFiles, AFifoAsSupportFileIsNoSupportFileAndNothingWaitsOnIt) {
  const fs::path image = folder_.Write("f/scene.tif", "");
  const fs::path support = image.parent_path() / "scene.xml";
  MakeFifo(support);
  const std::optional<std::string> outcome = InChildWithin(kCallDeadline, [&] {
    const Answers answers = Ask(image, support);
    return std::to_string(answers.valid) + " " + std::to_string(answers.found) + " " +
           (answers.extracted ? "extracted" : "not extracted");
  });
  ASSERT_TRUE(outcome.has_value()) << "a call did not return";
  EXPECT_EQ(*outcome, "0 0 not extracted");
}

// A loop renames a FIFO and a document over the support file in turn while the host asks: every
// answer comes, each call opens the support file at most once, and a call that opened the document
// reads that document.
TEST_F(OddSupportFiles, AFifoRenamedOverTheSupportFileMeanwhileNeverBlocksACall) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const fs::path image = folder_.Write("f/scene.tif", "");
  const fs::path support = image.parent_path() / "scene.xml";
  fs::copy_file(kPhrDocument, support);
  const std::optional<std::string> outcome = InChildWithin(kCallDeadline, [&] {
    const PrintedReports printed;  // the loads that meet the FIFO report it
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const fs::path fifo = image.parent_path() / "fifo.tmp";
      const fs::path document = image.parent_path() / "document.tmp";
      for (bool useFifo = true; !stop; useFifo = !useFifo) {
        if (useFifo) {
          ::mkfifo(fifo.c_str(), 0600);
          std::rename(fifo.c_str(), support.c_str());
        } else {
          std::error_code ignored;
          fs::copy_file(kPhrDocument, document, fs::copy_options::overwrite_existing, ignored);
          std::rename(document.c_str(), support.c_str());
        }
      }
    });
    int valid = 0, extracted = 0, overOpened = 0;
    for (int round = 0; round < 150; ++round) {
      const int64_t before = zkdimap_test_FilesOpened();
      valid += IsValid(image) == 1 ? 1 : 0;
      overOpened += zkdimap_test_FilesOpened() - before > 1 ? 1 : 0;
      const int64_t beforeExtract = zkdimap_test_FilesOpened();
      extracted += Extract(image, support) ? 1 : 0;
      overOpened += zkdimap_test_FilesOpened() - beforeExtract > 1 ? 1 : 0;
    }
    stop = true;
    swapper.join();
    return "calls that opened the file twice: " + std::to_string(overOpened) + "; valid " + std::to_string(valid) +
           ", extracted " + std::to_string(extracted);
  });
  ASSERT_TRUE(outcome.has_value()) << "a call did not return";
  EXPECT_EQ(outcome->rfind("calls that opened the file twice: 0;", 0), 0u) << *outcome;
}

TEST_F(OddSupportFiles, EachCallOpensTheSupportFileOnce) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const fs::path image = folder_.Write("scene.tif", "");
  const fs::path support = folder_.Copy(kPhrDocument, "scene.xml");
  int64_t before = zkdimap_test_FilesOpened();
  EXPECT_EQ(IsValid(image), 1);
  EXPECT_EQ(zkdimap_test_FilesOpened() - before, 1);
  before = zkdimap_test_FilesOpened();
  EXPECT_TRUE(Extract(image, support));
  EXPECT_EQ(zkdimap_test_FilesOpened() - before, 1);
}

// A delivery's RPC document names the sensor's profile, with the sub-profile RPC: it is there, but it
// is no valid support file, and its load says the document cannot be read.
TEST_F(OddSupportFiles, TheRpcDocumentOfADeliveryIsNotValid) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const fs::path image = folder_.Write("rpc/scene.tif", "");
  const fs::path support = folder_.Copy(kPneoRpcDocument, "rpc/scene.xml");
  const PrintedReports printed;
  const Answers rpc = Ask(image, support);
  EXPECT_EQ(rpc.valid, 0);
  EXPECT_EQ(rpc.found, 1);
  EXPECT_FALSE(rpc.extracted);
  EXPECT_EQ(rpc.report, "Failed in loading Pleiades metadata.");
  EXPECT_TRUE(printed.Contain("DimapDocument cannot be read"));

  const fs::path productImage = folder_.Write("product/scene.tif", "");
  folder_.Copy(kPneoDocument, "product/scene.xml");
  EXPECT_EQ(IsValid(productImage), 1);  // the product's own document of the same delivery
}

// The image and its support file in a folder named in Latin-1: the name's byte 0xE9 travels as
// U+DCE9 and the plug-in finds the support file beside the image.
TEST_F(OddSupportFiles, AFolderNamedInLatin1HoldsAValidScene) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const fs::path image = folder_.Write("caf\xE9/scene.tif", "");
  const fs::path support = folder_.Copy(kPhrDocument, "caf\xE9/scene.xml");
  const Answers answers = Ask(image, support);
  EXPECT_EQ(answers.valid, 1);
  EXPECT_EQ(answers.found, 1);
  EXPECT_TRUE(answers.extracted) << answers.report;

  const SupportFilesAnswer listed = CallIdentifySupportFiles(Exports(), SceneNames(image));
  ASSERT_NE(listed.SupportFile(), nullptr);
  EXPECT_EQ(zktxt::FileNameFromHostText(listed.SupportFile()), support.native());
}

}  // namespace
