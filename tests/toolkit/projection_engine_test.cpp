// The projection engine: EPSG lookups of both kinds, refusals of the wrong kind and of unknown
// codes (silently), cached objects, and names that never pass the 80-character buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/toolkit/coord_sys_name.h"
#include "host/toolkit/host_extras.h"

namespace {

// The name through a buffer whose characters after the terminator must stay untouched.
std::string NameOf(int32_t (*name)(const ZkCoordSys*, ZkChar*), const ZkCoordSys* object, int32_t* length) {
  // The eight extra characters are filled with '#' along with the rest, so a write beyond
  // ZK_PE_NAME_SIZE changes one of them and is caught.
  ZkChar buffer[ZK_PE_NAME_SIZE + 8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  *length = name(object, buffer);
  for (int i = ZK_PE_NAME_SIZE; i < ZK_PE_NAME_SIZE + 8; ++i) EXPECT_EQ(buffer[i], u'#') << "written past the buffer";
  // After a refusal the buffer may still hold nothing but '#', with no terminator, and converting
  // it would read past its end.
  return *length < 0 ? std::string() : zktxt::ToUtf8(buffer);
}

TEST(ProjectionEngine, FindsGeographicAndProjectedSystemsByEpsgCode) {
  // Capturing starts before the first lookup, so anything the lookups, kind checks or name calls
  // print on stderr makes the last expectation fail.
  testing::internal::CaptureStderr();
  const ZkCoordSys* wgs84 = zkawp_PE_pe_factory_geogcs(4326);
  const ZkCoordSys* utm31 = zkawp_PE_pe_factory_projcs(32631);
  ASSERT_NE(wgs84, nullptr);
  ASSERT_NE(utm31, nullptr);
  EXPECT_NE(zkawp_PE_pe_geogcs_p(wgs84), 0);
  EXPECT_EQ(zkawp_PE_pe_projcs_p(wgs84), 0);
  EXPECT_NE(zkawp_PE_pe_projcs_p(utm31), 0);
  EXPECT_EQ(zkawp_PE_pe_geogcs_p(utm31), 0);

  int32_t length = 0;
  EXPECT_EQ(NameOf(zkawp_PE_pe_geogcs_name, wgs84, &length), "WGS 84");
  EXPECT_EQ(length, 6);
  EXPECT_EQ(NameOf(zkawp_PE_pe_projcs_name, utm31, &length), "WGS 84 / UTM zone 31N");
  EXPECT_EQ(length, 21);
  // Asking for the name under the wrong kind gives -1 rather than 0, so a refusal differs from an
  // empty name.
  EXPECT_EQ(NameOf(zkawp_PE_pe_projcs_name, wgs84, &length), "");
  EXPECT_EQ(length, -1);
  EXPECT_EQ(NameOf(zkawp_PE_pe_geogcs_name, utm31, &length), "");
  EXPECT_EQ(length, -1);

  // Lookups are cached: the same object comes back.
  EXPECT_EQ(zkawp_PE_pe_factory_geogcs(4326), wgs84);
  EXPECT_EQ(zkawp_PE_pe_factory_projcs(32631), utm31);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ProjectionEngine, RefusesWrongKindsAndUnknownCodesSilently) {
  testing::internal::CaptureStderr();
  // Both codes exist, as the test above shows; here each is asked for as the other kind and must
  // give null.
  EXPECT_EQ(zkawp_PE_pe_factory_geogcs(32631), nullptr);
  EXPECT_EQ(zkawp_PE_pe_factory_projcs(4326), nullptr);
  for (int32_t code : {999999, 0, -4326}) {
    EXPECT_EQ(zkawp_PE_pe_factory_geogcs(code), nullptr) << code;
    EXPECT_EQ(zkawp_PE_pe_factory_projcs(code), nullptr) << code;
    // The geographic lookup is repeated because the first refusal must not change the answer to
    // the second.
    EXPECT_EQ(zkawp_PE_pe_factory_geogcs(code), nullptr) << code;
  }
  EXPECT_EQ(zkawp_PE_pe_geogcs_p(nullptr), 0);
  EXPECT_EQ(zkawp_PE_pe_projcs_p(nullptr), 0);
  ZkChar buffer[ZK_PE_NAME_SIZE];
  EXPECT_EQ(zkawp_PE_pe_geogcs_name(nullptr, buffer), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ProjectionEngine, GeographicKindsAndTheLongestEpsgNameFit) {
  // EPSG 4979 is the three-dimensional form of WGS 84: it counts as geographic and has the same
  // name as 4326.
  const ZkCoordSys* geographic3d = zkawp_PE_pe_factory_geogcs(4979);
  ASSERT_NE(geographic3d, nullptr);
  int32_t length = 0;
  EXPECT_EQ(NameOf(zkawp_PE_pe_geogcs_name, geographic3d, &length), "WGS 84");
  EXPECT_EQ(zkawp_PE_pe_factory_geogcs(4978), nullptr) << "geocentric is not geographic";
  const ZkCoordSys* wisconsin = zkawp_PE_pe_factory_projcs(7594);
  ASSERT_NE(wisconsin, nullptr);
  EXPECT_EQ(NameOf(zkawp_PE_pe_projcs_name, wisconsin, &length),
            "NAD83(2011) / WISCRS Calumet, Fond du Lac, Outagamie and Winnebago (ftUS)");
  // The length leaves out the terminator, so this name takes 74 characters of the buffer.
  EXPECT_EQ(length, 73);
}

// No EPSG name reaches 80 characters, so the cut is checked on the writer itself.
TEST(ProjectionEngine, NamesAreCutWithinTheBufferAndKeepSurrogatePairsWhole) {
  struct Case {
    std::u16string name;
    std::u16string written;
  };
  // One place is kept for the terminator, so this is the longest name written whole. In the cases
  // below, a pair after ZK_PE_NAME_SIZE - 2 letters has room for only its first half and is
  // dropped entirely, leaving the result one short of the limit. After ZK_PE_NAME_SIZE - 3 letters
  // the pair just fits.
  const std::u16string limit(ZK_PE_NAME_SIZE - 1, u'n');
  const Case cases[] = {
      {u"", u""},
      {limit, limit},
      {limit + u"x", limit},
      {std::u16string(200, u'z'), std::u16string(ZK_PE_NAME_SIZE - 1, u'z')},
      {std::u16string(ZK_PE_NAME_SIZE - 2, u'a') + u"\U0001F6F0", std::u16string(ZK_PE_NAME_SIZE - 2, u'a')},
      {std::u16string(ZK_PE_NAME_SIZE - 3, u'a') + u"\U0001F6F0",
       std::u16string(ZK_PE_NAME_SIZE - 3, u'a') + u"\U0001F6F0"},
  };
  for (const Case& c : cases) {
    ZkChar buffer[ZK_PE_NAME_SIZE + 1];
    buffer[ZK_PE_NAME_SIZE] = u'#';
    // The result counts what was written, not the full name: 200 letters give ZK_PE_NAME_SIZE - 1.
    EXPECT_EQ(zktoolkit::WriteCoordSysName(c.name, buffer), static_cast<int32_t>(c.written.size())) << c.name.size();
    EXPECT_EQ(std::u16string(buffer), c.written) << c.name.size();
    EXPECT_EQ(buffer[ZK_PE_NAME_SIZE], u'#');
  }
}

TEST(ProjectionEngine, UnknownProjectionName) { EXPECT_EQ(std::u16string(zkprj_ProjectionNameUnknown()), u"Unknown"); }

}  // namespace
