// File names that are not UTF-8 (a folder named in Latin-1) name the same files on the way to the
// plug-in and back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/plugin_loader/scene_road.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(HostFileNames, LatinOneFolderNamesTheSameFiles) {
  const std::filesystem::path latin1("caf\xE9");
  // The byte 0xE9 travels as U+DCE9 and comes back as itself.
  ASSERT_EQ(PathOfHostText(HostTextOf(latin1).c_str()), latin1);
  const TempFolder folder;
  const std::filesystem::path image = folder.Copy(SampleImage("phr"), (latin1 / "scene.tif").string());
  const std::filesystem::path document = folder.Copy(SampleDocument("phr"), (latin1 / "scene.xml").string());

  const HostRun check = RunHost({"check", image.string()});
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  EXPECT_NE(check.out.find("1 scene: 1 valid, 0 invalid, 0 unreadable\n"), std::string::npos) << check.out;

  const HostRun info = RunHost({"info", image.string()});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
  EXPECT_NE(info.out.find("support file       " + document.string() + "\n"), std::string::npos) << info.out;
}

}  // namespace
