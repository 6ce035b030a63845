// The projection name resolved from a DIMAP projection code through the projection engine.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "core/host_blocks.h"
#include "host/toolkit/toolkit_testing.h"
#include "import/section_readers.h"
#include "tests/support/heap_accounting.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

std::u16string NameFromCode(const std::wstring& code) {
  const HostBlock<ZkChar> name(ProjectionNameFromCode(DimapCoordRefSys(L"GEOGRAPHIC2D", code)));
  return name ? std::u16string(name.get()) : u"<null>";
}

// The prefix in any case or none; geographic systems first, projected ones when there is none.
TEST(ProjectionNameFromCode, ResolvesTheNumberOfTheCode) {
  struct Case {
    std::wstring code;
    std::u16string name;
  };
  for (const Case& c : {Case{L"epsg:4326", u"WGS 84"}, Case{L"EPSG:4326", u"WGS 84"}, Case{L"Epsg:4326", u"WGS 84"},
                        Case{L"4326", u"WGS 84"}, Case{L"epsg:32631", u"WGS 84 / UTM zone 31N"},
                        Case{L"32631", u"WGS 84 / UTM zone 31N"}}) {
    const HeapDelta heap;
    EXPECT_EQ(NameFromCode(c.code), c.name);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

TEST(ProjectionNameFromCode, RejectsACodeTheEngineDoesNotKnow) {
  for (const std::wstring code : {L"epsg:999999", L"epsg:", L"", L"urn:ogc:def:crs:EPSG::4326", L"epsg:abc"}) {
    const HeapDelta heap;
    try {
      NameFromCode(code);
      ADD_FAILURE() << "no error for an unknown code";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Invalid epsgCode");
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

// A code the document holds is a text the name cannot do without: a refused copy of it ends the
// load. An empty code whose copy is refused gives no host string: the name stays null, nothing is
// looked up.
TEST(ProjectionNameFromCode, ARefusedCopyOfTheCodeThrowsUnlessTheCodeIsEmpty) {
  zkmsc_test_FailAllocation(1);
  EXPECT_THROW(ProjectionNameFromCode(DimapCoordRefSys(L"GEOGRAPHIC2D", L"epsg:4326")), std::bad_alloc);
  zkmsc_test_FailAllocation(0);

  zkmsc_test_FailAllocation(1);
  ZkChar* name = ProjectionNameFromCode(DimapCoordRefSys(L"GEOGRAPHIC2D", L""));
  zkmsc_test_FailAllocation(0);
  EXPECT_EQ(name, nullptr);
}

TEST(CoordSysName, NamesProjectedGeographicAndUnknownSystems) {
  for (const auto& [object, name] :
       {std::pair{zkawp_PE_pe_factory_projcs(32631), std::u16string(u"WGS 84 / UTM zone 31N")},
        std::pair{zkawp_PE_pe_factory_geogcs(4326), std::u16string(u"WGS 84")},
        std::pair{static_cast<ZkCoordSys*>(nullptr), std::u16string(zkprj_ProjectionNameUnknown())}}) {
    const HostBlock<ZkChar> text(CoordSysName(object));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text.get()), name);
  }
}

// The name is a copy the tree cannot do without: a refused copy ends the load, never a null name.
TEST(CoordSysName, ThrowsWhenTheHeapRefusesTheCopy) {
  const ZkCoordSys* objects[] = {zkawp_PE_pe_factory_geogcs(4326), nullptr};  // named, unknown
  for (const ZkCoordSys* object : objects) {
    const HeapDelta heap;
    zkmsc_test_FailAllocation(1);
    EXPECT_THROW(CoordSysName(object), std::bad_alloc);
    zkmsc_test_FailAllocation(0);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

}  // namespace
