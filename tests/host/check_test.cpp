// pleiades-host check: which files a folder walk takes, the verdict and reason for each, the closing
// count and the exit status; no progress bar when standard error is not a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

const char kOtherProfile[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
    "<METADATA_PROFILE>SPOT_SCENE</METADATA_PROFILE></Metadata_Identification></Dimap_Document>";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HostCheck, WalksFoldersForImagesAndGivesReasons) {
  const TempFolder folder;
  const std::filesystem::path root = folder.Path();
  folder.Copy(SampleDocument("phr"), "a/good.xml");
  folder.Write("a/good.tif", "");
  folder.Write("a/lonely.TIF", "");
  folder.Write("b/other.xml", kOtherProfile);
  folder.Write("b/other.jp2", "");
  folder.Write("b/notes.txt", "not an image");
  folder.Copy(SampleDocument("pneo"), "b/deeper/neo.xml");
  folder.Write("b/deeper/neo.tiff", "");

  const HostRun run = RunHost({"check", root.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.err.empty()) << run.err;  // no progress bar: standard error is a file here
  EXPECT_TRUE(Contains(run.out, "invalid    " + (root / "a/lonely.TIF").string() + ": no support file beside it\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "invalid    " + (root / "b/other.jp2").string() +
                                    ": its support file is not a Pleiades or Pleiades Neo DIMAP document\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "good.tif")) << run.out;  // valid files are only counted
  EXPECT_FALSE(Contains(run.out, "notes.txt")) << run.out;
  EXPECT_TRUE(Contains(run.out, "4 images: 2 valid, 2 invalid, 0 unreadable\n")) << run.out;
}

TEST(HostCheck, ExitStatusTellsWhetherEverythingWasValid) {
  const HostRun samples = RunHost({"check", SamplesFolder().string()});
  EXPECT_EQ(samples.exitStatus, 0) << samples.out;
  EXPECT_TRUE(Contains(samples.out, "2 images: 2 valid, 0 invalid, 0 unreadable\n")) << samples.out;

  const HostRun missing = RunHost({"check", SampleImage("phr").string(), "/nonexistent/folder"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_TRUE(Contains(missing.out, "unreadable /nonexistent/folder: no such file or folder\n")) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "2 images: 1 valid, 0 invalid, 1 unreadable\n")) << missing.out;

  const TempFolder empty;
  const HostRun nothing = RunHost({"check", empty.Path().string()});
  EXPECT_EQ(nothing.exitStatus, 1);
  EXPECT_TRUE(Contains(nothing.out, "0 images: 0 valid, 0 invalid, 0 unreadable\n")) << nothing.out;
}

TEST(HostCheck, UnreadableSupportFileIsNotCalledInvalid) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not stop the superuser";
  const TempFolder folder;
  const std::filesystem::path support = folder.Copy(SampleDocument("phr"), "locked.xml");
  const std::filesystem::path image = folder.Write("locked.tif", "");
  std::filesystem::permissions(support, std::filesystem::perms::none);
  const HostRun run = RunHost({"check", image.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(Contains(run.out, "unreadable " + image.string() + ": cannot read its support file\n")) << run.out;
}

// With --dimap every .xml below the folder is a document; the expected verdict comes from the
// document's own profile and sub-profile, read here with pugixml.
TEST(HostCheck, DimapWalksRealDeliveries) {
  size_t documents = 0;
  size_t pleiades = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RealDocumentsFolder())) {
    std::string extension = entry.path().extension().string();
    if (extension != ".xml" && extension != ".XML") continue;
    ++documents;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(entry.path().c_str())) << entry.path();
    const std::string profile = document.select_node("//Metadata_Identification/METADATA_PROFILE").node().text().get();
    // A delivery's RPC document names the sensor's profile too; only a product's own document is valid.
    const pugi::xml_node subProfile = document.select_node("//Metadata_Identification/METADATA_SUBPROFILE").node();
    const bool product = !subProfile || std::string(subProfile.text().get()) == "PRODUCT";
    if ((profile == "PHR_SENSOR" || profile == "PNEO_SENSOR") && product) ++pleiades;
  }
  ASSERT_GT(documents, 0u);
  const HostRun run = RunHost({"check", "--dimap", RealDocumentsFolder().string()});
  EXPECT_EQ(run.exitStatus, pleiades == documents ? 0 : 1);
  EXPECT_TRUE(Contains(run.out, std::to_string(documents) + " documents: " + std::to_string(pleiades) + " valid, " +
                                    std::to_string(documents - pleiades) + " invalid, 0 unreadable\n"))
      << run.out;

  const TempFolder folder;
  const std::filesystem::path other = folder.Write("DIM_OTHER.XML", kOtherProfile);
  const HostRun refused = RunHost({"check", "--dimap", other.string()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_TRUE(
      Contains(refused.out, "invalid    " + other.string() + ": not a Pleiades or Pleiades Neo DIMAP document\n"))
      << refused.out;
}

}  // namespace
