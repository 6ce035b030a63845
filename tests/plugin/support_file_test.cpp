// The support-file rule and the identification export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "plugin/entry_points.h"
#include "plugin/support_file.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/temp_folder.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

std::u16string SupportFileNameOf(const std::u16string& imageFileName) {
  ErrorReport* report = nullptr;
  ZkChar* name = SupportFileName(imageFileName.c_str(), &report);
  zkerr_DeleteErrorReportEx(&report);
  std::u16string result = name != nullptr ? name : u"<null>";
  zkmsc_HeapFree(name);
  return result;
}

TEST(SupportFileName, IsDirectoryRootAndXml) {
  struct Case {
    std::u16string image, support;
  };
  for (const Case& c : {Case{u"/data/scene.tif", u"/data/scene.xml"}, Case{u"/data/scene", u"/data/scene.xml"},
                        Case{u"/data/scene.JP2", u"/data/scene.xml"}, Case{u"/data/a.b.tif", u"/data/a.b.xml"},
                        Case{u"/data/scene.xml", u"/data/scene.xml"}, Case{u"scene.tif", u"scene.xml"}}) {
    EXPECT_EQ(SupportFileNameOf(c.image), c.support) << zktxt::Utf16ToUtf8(c.image);
  }
}

// Parts longer than the 256-character buffers are used whole, never cut short or dropped.
TEST(SupportFileName, KeepsPartsLongerThanTheBuffers) {
  const std::u16string longDirectory = u"/" + std::u16string(300, u'd') + u"/";
  const std::u16string longRoot(280, u'r');
  EXPECT_EQ(SupportFileNameOf(longDirectory + u"scene.tif"), longDirectory + u"scene.xml");
  EXPECT_EQ(SupportFileNameOf(u"/data/" + longRoot + u".tif"), u"/data/" + longRoot + u".xml");
  EXPECT_EQ(SupportFileNameOf(longDirectory + longRoot + u".tif"), longDirectory + longRoot + u".xml");
  // Right at the buffer's edge: 254 characters fit with the terminator, 255 do not.
  for (size_t length : {253u, 254u, 255u, 256u}) {
    const std::u16string root(length, u'x');
    EXPECT_EQ(SupportFileNameOf(u"/d/" + root + u".tif"), u"/d/" + root + u".xml") << length;
  }
}

class IdentifySupportFiles : public testing::Test {
 protected:
  // Identifies the support file of image; returns the listed names (the list is released).
  std::u16string Identify(const std::u16string& image, int32_t& found) {
    ErrorReport* report = nullptr;
    StringList* list = pleiadesIdentifySupportFiles(image.c_str(), nullptr, &found, &report);
    EXPECT_EQ(report, nullptr);
    std::u16string names;
    if (list != nullptr) {
      EXPECT_EQ(list->count, 1);
      for (int32_t i = 0; i < list->count; ++i) names += list->strings[i];
    }
    zkstr_StringListFree(list);
    return names;
  }

  TempFolder folder_;
};

// The content is not looked at: a file that is not DIMAP at all is listed.
TEST_F(IdentifySupportFiles, ListsAnExistingSupportFileWhateverItHolds) {
  const HeapDelta heap;
  const auto support = folder_.Write("scene.xml", "not DIMAP at all");
  int32_t found = -1;
  EXPECT_EQ(Identify(HostTextOf(folder_.Path() / "scene.tif"), found), HostTextOf(support));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST_F(IdentifySupportFiles, GivesNothingForAMissingSupportFile) {
  folder_.Write("scene.tif", "");
  folder_.Write("scene.XML", "");  // the extension is always lower case
  int32_t found = -1;
  EXPECT_EQ(Identify(HostTextOf(folder_.Path() / "scene.tif"), found), u"");
  EXPECT_EQ(found, 0);
}

TEST_F(IdentifySupportFiles, FindsTheSupportFileOfAPathLongerThan300Characters) {
  const std::string deep = std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
  const std::string root(100, 'r');
  const auto support = folder_.Write(deep + root + ".xml", "x");
  const std::u16string image = HostTextOf(folder_.Path() / (deep + root + ".tif"));
  ASSERT_GT(image.size(), 300u);
  int32_t found = -1;
  EXPECT_EQ(Identify(image, found), HostTextOf(support));
  EXPECT_EQ(found, 1);
}

// A directory or root part of 255 characters or more makes the path-part functions leave a report
// in the export's local slot; no export may lose it (a lost report is on the C++ heap, which the
// host heap's accounting does not see), whether the support file is valid or not there at all.
TEST(LongImagePaths, LeaveNoReportBehind) {
  const TempFolder folder;
  const std::string deep = std::string(200, 'a') + "/" + std::string(120, 'b') + "/";
  const std::filesystem::path sample =
      std::filesystem::path(PLEIADES_SOURCE_DIR) / "samples/phr/PHR1A_P_202406151024501_SEN_SIM.xml";
  const auto support = folder.Copy(sample, deep + "scene.xml");
  struct Case {
    std::u16string image;
    int32_t valid;
  };
  const Case cases[] = {
      {HostTextOf(support.parent_path() / "scene.tif"), 1},
      {HostTextOf(folder.Path() / (std::string(300, 'r') + ".tif")), 0},
      {HostTextOf(support.parent_path() / (std::string(260, 'r') + ".tif")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zktxt::Utf16ToUtf8(c.image).size());
    const HeapDelta heap;
    const int64_t reportsBefore = zkerr_test_LiveReports();
    for (int i = 0; i < 3; ++i) {
      int32_t valid = -1;
      EXPECT_EQ(pleiadesIsFileValid(c.image.c_str(), nullptr, &valid), c.valid);
      int32_t found = -1;
      ErrorReport* report = nullptr;
      StringList* list = pleiadesIdentifySupportFiles(c.image.c_str(), nullptr, &found, &report);
      EXPECT_EQ(found, c.valid);
      EXPECT_EQ(report, nullptr);
      if (list != nullptr) {
        SensorMetaData* handle = pleiadesExtractSensorMetaData(list, c.image.c_str(), &report);
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(report, nullptr);
        pleiadesFreeSensorMetaData(handle, nullptr);
      }
      zkstr_StringListFree(list);
    }
    EXPECT_EQ(zkerr_test_LiveReports(), reportsBefore);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

}  // namespace
