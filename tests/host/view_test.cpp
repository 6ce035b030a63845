// pleiades-host view: the plug-in's viewer shows the support file (copied to standard output when
// that is not a terminal), with --dimap the real document; a scene that does not load shows nothing.
#include <gtest/gtest.h>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

// The operand is the image, yet the bytes expected are those of the sample document, so the run
// has to find the document from the image by itself.
TEST(HostView, ShowsTheSupportFile) {
  const std::filesystem::path image = SampleImage("pneo");
  const HostRun run = RunHost({"view", image.string()}, {"PAGER="});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, ReadBytes(SampleDocument("pneo")));
}

TEST(HostView, ShowsTheRealDocumentWithDimap) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  // The skip has to stand before this line, since back() needs a list with at least one element.
  const std::filesystem::path document = RealDocuments("phr").back();
  const HostRun run = RunHost({"view", "--dimap", document.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, ReadBytes(document));
  // The notice is looked for in the error stream, which leaves standard output byte for byte equal
  // to the document. The path is compared in its canonical form, with links and dot parts
  // resolved.
  EXPECT_NE(run.err.find("showing " + std::filesystem::canonical(document).string()), std::string::npos) << run.err;
}

TEST(HostView, SceneThatDoesNotLoadShowsNothing) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const HostRun run = RunHost({"view", "--dimap", RealDocuments("pneo").front().string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("Look angle information not available!"), std::string::npos) << run.err;
}

TEST(HostView, ShowsOnlyScenes) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const std::filesystem::path& file : std::filesystem::directory_iterator(RealDocumentsFolder() / "pneo")) {
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix:
    // "RPC_A.XML" goes on, "DIM_A.XML" gives npos and is skipped.
    if (file.filename().string().rfind("RPC_", 0) != 0) continue;
    const HostRun run = RunHost({"view", file.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(file.string() + ": not a scene: RPC model of DIM_"), std::string::npos) << run.err;
  }
  const HostRun folder = RunHost({"view", SamplesFolder().string()});
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_NE(folder.err.find("view shows one scene; this holds 4"), std::string::npos) << folder.err;
}

}  // namespace
