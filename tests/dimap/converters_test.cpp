// zkdimap_wstos and zkdimap_stows convert exactly between std::wstring and host text on the host heap.
#include <gtest/gtest.h>

#include <string>

#include "host/toolkit/toolkit_testing.h"
#include "platform/dimap_library.h"

namespace {

TEST(DimapConverters, RoundTripIsExactAcrossPlanes) {
  const std::wstring texts[] = {L"PHR_SENSOR", L"\u00E9t\u00E9 \u00B5m", L"\U0001F6F0 satellite \U00010437", L"a"};
  for (const std::wstring& wide : texts) {
    ZkChar* host = zkdimap_wstos(wide);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(zkdimap_stows(host), wide);
    zkmsc_HeapFree(host);
  }
  ZkChar* pair = zkdimap_wstos(L"\U0001F6F0");  // one code point outside the BMP: a surrogate pair
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(std::u16string(pair), std::u16string(u"\U0001F6F0"));
  EXPECT_EQ(zkmsc_test_BlockSize(pair), 3 * sizeof(ZkChar));
  zkmsc_HeapFree(pair);
}

TEST(DimapConverters, EmptyAndNullInputs) {
  ZkChar* empty = zkdimap_wstos(L"");  // an empty host string, not null
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], u'\0');
  zkmsc_HeapFree(empty);
  EXPECT_EQ(zkdimap_stows(nullptr), L"");
  EXPECT_EQ(zkdimap_stows(u""), L"");
}

TEST(DimapConverters, NullWhenTheHostHeapRefusesAndNothingLeaks) {
  const ZkHeapStats before = zkmsc_test_HeapStats();
  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zkdimap_wstos(L"PHR_SENSOR"), nullptr);
  zkmsc_test_FailAllocation(0);
  ZkChar* text = zkdimap_wstos(L"PNEO_SENSOR");
  ASSERT_NE(text, nullptr);
  zkmsc_HeapFree(text);
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, before.liveBlocks);
}

// Host text to wide keeps a lone surrogate as it is (a file name's byte that is not UTF-8 travels as
// one); wide to host text makes U+FFFD of it, as of anything that is no character.
TEST(DimapConverters, LoneSurrogatesReachTheLibraryAndStayOutOfHostText) {
  if constexpr (sizeof(wchar_t) == 4) {
    EXPECT_EQ(zkdimap_stows(u"caf\xDCE9"), (std::wstring{L'c', L'a', L'f', static_cast<wchar_t>(0xDCE9)}));
    EXPECT_EQ(zkdimap_stows(u"a\xD800"), (std::wstring{L'a', static_cast<wchar_t>(0xD800)}));
    EXPECT_EQ(zkdimap_stows(u"\xD83D\xDE00x"), L"\U0001F600x");  // a pair is one character
  }
  ZkChar* host = zkdimap_wstos(zkdimap_stows(u"caf\xDCE9"));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(std::u16string(host), u"caf\uFFFD");
  zkmsc_HeapFree(host);
}

}  // namespace
