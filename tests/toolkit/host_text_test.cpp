// Host text services: copies, comparison, wildcard matching, case-blind prefixes, string lists
// and the holder that gives a string back.
#include <gtest/gtest.h>

#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/toolkit/report_slot.h"

namespace {

TEST(HostText, DuplicateMakesHostHeapCopies) {
  const ZkChar original[] = u"IMG_PHR1A_P_001.JP2";
  ZkChar* copy = zkstr_Duplicate(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(std::u16string(copy), original);
  // The size includes the terminator: 19 characters and the zero make 20 units, 40 bytes.
  EXPECT_EQ(zkmsc_test_BlockSize(copy), sizeof(original));
  zkmsc_HeapFree(copy);
  EXPECT_EQ(zkstr_Duplicate(nullptr), nullptr);
  // The armed failure is used up by the next allocation, so it does not reach later tests.
  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zkstr_Duplicate(original), nullptr);
}

TEST(HostText, StrcmpAndStrlen) {
  EXPECT_EQ(zktxt_Text_strcmp(u"abc", u"abc"), 0);
  EXPECT_LT(zktxt_Text_strcmp(u"abc", u"abd"), 0);
  EXPECT_GT(zktxt_Text_strcmp(u"abcd", u"abc"), 0);
  // Order goes by code unit value, not by alphabet: 0xE9 is above 'z', 0x7A.
  EXPECT_GT(zktxt_Text_strcmp(u"\u00E9", u"z"), 0);
  EXPECT_EQ(zktxt_Text_strcmp(nullptr, nullptr), 0);
  // Null sorts before the empty string, though both have length 0.
  EXPECT_LT(zktxt_Text_strcmp(nullptr, u""), 0);
  // Length counts UTF-16 units: the satellite is a surrogate pair, so 2 + 1 = 3.
  EXPECT_EQ(zktxt_Text_strlen(u"\U0001F6F0x"), 3);
  EXPECT_EQ(zktxt_Text_strlen(u""), 0);
  EXPECT_EQ(zktxt_Text_strlen(nullptr), 0);
}

TEST(HostText, WildCompareSensitive) {
  struct Case {
    const ZkChar* pattern;
    const ZkChar* text;
    int32_t expected;
  };
  // Several cases need a star to be tried again further on. In a*b?d against aXXbXbcd the first b
  // fits, ? takes X, but d meets b; the star must then stretch to the second b, where ? takes c
  // and d ends the text. The match covers the whole text, so a trailing d defeats *a*b*c.
  const Case cases[] = {
      {u"*.xml", u"DIM_PHR1A.xml", 1},
      {u"*.xml", u"DIM_PHR1A.XML", 0},
      {u"DIM_*.XML", u"DIM_PNEO3.XML", 1},
      {u"dim_*", u"DIM_PNEO3.XML", 0},
      {u"?", u"a", 1},
      {u"?", u"", 0},
      {u"?", u"ab", 0},
      {u"a?c", u"abc", 1},
      {u"*", u"", 1},
      {u"", u"", 1},
      {u"", u"a", 0},
      {u"**a**", u"a", 1},
      {u"*a*b*c", u"xaybzbc", 1},
      {u"*a*b*c", u"xaybzbcd", 0},
      {u"a*b?d", u"aXXbXbcd", 1},
      {u"abc", u"ab", 0},
      {u"*\U0001F6F0", u"sat\U0001F6F0", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zkstr_WildCompareSensitive(c.pattern, c.text, 0), c.expected)
        << zktxt::ToUtf8(c.pattern) << " vs " << zktxt::ToUtf8(c.text);
  }
  // Null on either side matches nothing, not even with a lone star, while the empty text does
  // match it.
  EXPECT_EQ(zkstr_WildCompareSensitive(nullptr, u"a", 0), 0);
  EXPECT_EQ(zkstr_WildCompareSensitive(u"*", nullptr, 0), 0);
}

TEST(HostText, EqnicComparesPrefixesIgnoringAsciiCase) {
  EXPECT_NE(zkstr_Eqnic(u"PHR_SENSOR", u"phr_sensor", 10), 0);
  // The first five characters agree but for case; the sixth, S against o, differs, so the same
  // pair fails with 6.
  EXPECT_NE(zkstr_Eqnic(u"PNEO_SENSOR", u"pneo_other", 5), 0);
  EXPECT_EQ(zkstr_Eqnic(u"PNEO_SENSOR", u"pneo_other", 6), 0);
  // A count past the end stops at the terminators: equal strings match, but xml against xmlx does
  // not.
  EXPECT_NE(zkstr_Eqnic(u"xml", u"XML", 99), 0);
  EXPECT_EQ(zkstr_Eqnic(u"xml", u"xmlx", 99), 0);
  EXPECT_EQ(zkstr_Eqnic(u"\u00E9", u"\u00C9", 1), 0);
  EXPECT_NE(zkstr_Eqnic(u"a", u"b", 0), 0);
  EXPECT_EQ(zkstr_Eqnic(nullptr, u"a", 1), 0);
}

TEST(HostText, StringListAppendCopiesAndFreeGivesEverythingBack) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  ReportSlot slot;
  StringList* list = zkstr_StringListAppend(nullptr, u"/data/DIM_PHR1A.XML", slot.Slot());
  ASSERT_NE(list, nullptr);
  ZkChar second[] = u"/data/scene.tif";
  // Appending to an existing list gives back the same list, and changing the source afterwards
  // must not reach the stored copy.
  EXPECT_EQ(zkstr_StringListAppend(list, second, slot.Slot()), list);
  second[0] = u'X';
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(std::u16string(list->strings[0]), u"/data/DIM_PHR1A.XML");
  EXPECT_EQ(std::u16string(list->strings[1]), u"/data/scene.tif");
  // The array holds exactly as many pointers as there are strings, with no spare room.
  EXPECT_EQ(zkmsc_test_BlockSize(list->strings), 2 * sizeof(ZkChar*));
  EXPECT_EQ(slot.report, nullptr);
  zkstr_StringListFree(list);
  zkstr_StringListFree(nullptr);
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
}

// Every allocation of an append may fail (array and copy; for a new list also the list itself);
// the list given in stays intact and nothing leaks.
TEST(HostText, StringListAppendSurvivesEachAllocationFailure) {
  for (int64_t failing = 1; failing <= 2; ++failing) {
    const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
    ReportSlot slot;
    StringList* list = zkstr_StringListAppend(nullptr, u"first", slot.Slot());
    ASSERT_NE(list, nullptr);
    // Armed only after the first append, so that the count starts with the allocations of the
    // second.
    zkmsc_test_FailAllocation(failing);
    // A null result does not release the list: the caller still owns it and frees it below.
    EXPECT_EQ(zkstr_StringListAppend(list, u"second", slot.Slot()), nullptr) << failing;
    EXPECT_EQ(slot.Message(), "Not enough memory to append to a string list.");
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(std::u16string(list->strings[0]), u"first");
    zkstr_StringListFree(list);
    EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore) << failing;
  }
  for (int64_t failing = 1; failing <= 3; ++failing) {
    const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
    ReportSlot slot;
    zkmsc_test_FailAllocation(failing);
    EXPECT_EQ(zkstr_StringListAppend(nullptr, u"only", slot.Slot()), nullptr) << failing;
    EXPECT_NE(slot.report, nullptr);
    // Checked while the slot still holds the report, so the report itself takes no host-heap
    // block.
    EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore) << failing;
  }
}

TEST(HostText, TextHolderGivesTheStringBack) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  {
    // The holder takes over the duplicate, and leaving the scope gives it back without a call to
    // zkmsc_HeapFree here.
    ZktxtTextU held(zkstr_Duplicate(u"temporary"));
    EXPECT_EQ(std::u16string(held.Get()), u"temporary");
    EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore + 1);
  }
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
  ZktxtTextU empty(nullptr);
  EXPECT_EQ(empty.Get(), nullptr);
}

}  // namespace
