// Path parts of file names: directory with its separator, root, extension; and a buffer too
// small for the part gives an empty string, a report and the length needed.
#include <gtest/gtest.h>

#include <string>

#include "host/toolkit/host_extras.h"
#include "tests/toolkit/report_slot.h"

namespace {

using PartFunction = int32_t (*)(const ZkChar*, ZkChar*, int32_t, ErrorReport**);

struct PartsCase {
  std::u16string name;
  std::u16string path;
  std::u16string root;
  std::u16string ext;
};

// The part that `function` gives for name, read through a buffer of exactly the right size.
std::u16string Part(PartFunction function, const std::u16string& name) {
  ReportSlot slot;
  const int32_t length = function(name.c_str(), nullptr, 0, slot.Slot());
  std::u16string buffer(static_cast<size_t>(length) + 1, u'#');
  ReportSlot none;
  EXPECT_EQ(function(name.c_str(), buffer.data(), length + 1, none.Slot()), length);
  EXPECT_EQ(none.report, nullptr);
  EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0');
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

TEST(PathParts, SplitsDirectoryRootAndExtension) {
  const std::u16string longDirectory = u"/" + std::u16string(300, u'd') + u"/";
  const PartsCase cases[] = {
      {u"/data/scene.tif", u"/data/", u"scene", u"tif"},
      {u"scene", u"", u"scene", u""},
      {u"a.b.c", u"", u"a.b", u"c"},
      {u"/dir.x/name", u"/dir.x/", u"name", u""},
      {u"/data/", u"/data/", u"", u""},
      {u"/", u"/", u"", u""},
      {u"", u"", u"", u""},
      {u"C:\\images\\IMG_01.JP2", u"C:\\images\\", u"IMG_01", u"JP2"},
      {u"/mixed\\sep/x.y", u"/mixed\\sep/", u"x", u"y"},
      {u"/data/.hidden", u"/data/", u".hidden", u""},
      {u"..tif", u"", u".", u"tif"},
      {u"name.", u"", u"name", u""},
      {u"/d/\u00E9t\u00E9.x\U0001F6F0", u"/d/", u"\u00E9t\u00E9", u"x\U0001F6F0"},
      {longDirectory + u"DIM_" + std::u16string(200, u'n') + u".XML", longDirectory,
       u"DIM_" + std::u16string(200, u'n'), u"XML"},
  };
  for (const PartsCase& c : cases) {
    const std::string label = zktxt::Utf16ToUtf8(c.name);
    EXPECT_EQ(Part(zkstr_GetPathPart, c.name), c.path) << label;
    EXPECT_EQ(Part(zkstr_GetRootPart, c.name), c.root) << label;
    EXPECT_EQ(Part(zkstr_GetExtPart, c.name), c.ext) << label;
  }
}

TEST(PathParts, TooSmallBufferGivesEmptyResultReportAndFullLength) {
  const std::u16string name = u"/" + std::u16string(300, u'p') + u"/scene.tif";
  ZkChar buffer[256];
  ReportSlot slot;
  buffer[0] = u'#';
  EXPECT_EQ(zkstr_GetPathPart(name.c_str(), buffer, 256, slot.Slot()), 302);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(slot.Message(), "Buffer too small for the part of the file name.");

  // Exactly the length, with no room for the terminator, does not fit either.
  ReportSlot tight;
  buffer[0] = u'#';
  EXPECT_EQ(zkstr_GetRootPart(u"/x/scene.tif", buffer, 5, tight.Slot()), 5);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_NE(tight.report, nullptr);

  // A report already in the slot becomes the cause of the new one.
  EXPECT_EQ(zkstr_GetExtPart(u"a.tif", buffer, 3, tight.Slot()), 3);
  ASSERT_NE(zkerr_ReportPrevious(tight.report), nullptr);
  EXPECT_EQ(zkstr_GetExtPart(u"a.tif", buffer, 3, nullptr), 3);
  EXPECT_EQ(buffer[0], u'\0');
}

}  // namespace
