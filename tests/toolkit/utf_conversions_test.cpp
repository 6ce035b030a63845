// Text conversions: exact round trips with surrogate pairs, and U+FFFD for every kind of
// malformed input, one per maximal ill-formed subpart.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"

namespace {

struct Utf8Case {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

TEST(UtfConversions, Utf8ToUtf16DecodesWellFormedAndReplacesMalformed) {
  const Utf8Case cases[] = {
      {"ascii", "scene.tif", u"scene.tif"},
      {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes, surrogate pair", "\xF0\x9F\x9B\xB0", u"\U0001F6F0"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"surrogate code point", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"truncated at the end", "ok\xE2\x82", u"ok\uFFFD"},
      {"truncated before ascii", "\xF0\x9F\x9Bx", u"\uFFFDx"},
      {"embedded nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(zktxt::Utf8ToUtf16(c.utf8), c.utf16) << c.label;
    EXPECT_EQ(zktxt::dwiden(c.utf8), c.utf16) << c.label;
  }
}

TEST(UtfConversions, Utf16ToUtf8JoinsPairsAndReplacesLoneSurrogates) {
  const Utf8Case cases[] = {
      {"bmp", "\xE2\x82\xAC\xC3\xA9", u"\u20AC\u00E9"},  {"pair", "\xF0\x9F\x9B\xB0", u"\U0001F6F0"},
      {"lone high at end", "a\xEF\xBF\xBD", u"a\xD83D"}, {"lone high before text", "\xEF\xBF\xBDz", u"\xD83Dz"},
      {"lone low", "\xEF\xBF\xBDz", u"\xDE00z"},         {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(zktxt::Utf16ToUtf8(c.utf16), c.utf8) << c.label;
}

TEST(UtfConversions, WideRoundTripsAndReplacesInvalidCodePoints) {
  const std::u16string text = u"Pl\u00E9iades \U0001F6F0 \U0010FFFF";
  const std::wstring wide = zktxt::Utf16ToWide(text);
  EXPECT_EQ(zktxt::WideToUtf16(wide), text);
  EXPECT_EQ(zktxt::Utf16ToUtf8(zktxt::Utf8ToUtf16(zktxt::Utf16ToUtf8(text))), zktxt::Utf16ToUtf8(text));
  if constexpr (sizeof(wchar_t) == 4) {
    EXPECT_EQ(wide.size(), 12u);
    EXPECT_EQ(wide[9], static_cast<wchar_t>(0x1F6F0));
    const std::wstring bad{static_cast<wchar_t>(0xD800), L'x', static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(zktxt::WideToUtf16(bad), u"\uFFFDx\uFFFD");
  }
  EXPECT_EQ(zktxt::Utf16ToWide(u"a\xDC00"), L"a\uFFFD");
}

TEST(UtfConversions, HostStringsFromUtf8AreHostHeapBlocks) {
  EXPECT_EQ(zktxt_FromUtf8(nullptr), nullptr);
  EXPECT_EQ(zktxt::ToUtf8(nullptr), "");
  ZkChar* text = zktxt_FromUtf8("WGS 84 \xC2\xB0");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"WGS 84 \u00B0");
  EXPECT_EQ(zkmsc_test_BlockSize(text), 9 * sizeof(ZkChar));
  EXPECT_EQ(zktxt::ToUtf8(text), "WGS 84 \xC2\xB0");
  zkmsc_HeapFree(text);

  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zktxt_FromUtf8("x"), nullptr);
}

struct FileNameCase {
  const char* label;
  std::string name;
  std::u16string text;
};

// A file name's UTF-8 sequences are its characters; every other byte is U+DC00 plus the byte, one
// surrogate per byte, and narrowing gives the bytes back.
TEST(FileNames, BytesThatAreNotUtf8TravelAsLoneSurrogates) {
  const FileNameCase cases[] = {
      {"ascii", "scene.xml", u"scene.xml"},
      {"utf-8", "/caf\xC3\xA9/\xF0\x9F\x9B\xB0.xml", u"/caf\u00E9/\U0001F6F0.xml"},
      {"latin-1 folder", "/caf\xE9/scene.xml", u"/caf\xDCE9/scene.xml"},
      {"lone continuation", "a\x80z", u"a\xDC80z"},
      {"overlong two bytes", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"invalid lead bytes", "\xFF\xFE", u"\xDCFF\xDCFE"},
      {"truncated at the end", "ok\xE2\x82", u"ok\xDCE2\xDC82"},
      {"truncated before ascii", "\xF0\x9F\x9Bx", u"\xDCF0\xDC9F\xDC9Bx"},
      {"a U+FFFD of the name itself", "\xEF\xBF\xBD", u"\uFFFD"},
  };
  for (const FileNameCase& c : cases) {
    EXPECT_EQ(zktxt::FileNameToHostText(c.name), c.text) << c.label;
    EXPECT_EQ(zktxt::FileNameFromHostText(c.text), c.name) << c.label;
  }
  // Ordinary text keeps replacing what is not UTF-8, and makes U+FFFD of a lone surrogate.
  EXPECT_EQ(zktxt::Utf8ToUtf16("/caf\xE9"), u"/caf\uFFFD");
  EXPECT_EQ(zktxt::Utf16ToUtf8(u"/caf\xDCE9"), "/caf\xEF\xBF\xBD");
}

TEST(FileNames, EveryNameComesBackByteForByte) {
  std::vector<std::string> names;
  for (int byte = 1; byte < 256; ++byte) {
    names.emplace_back(1, static_cast<char>(byte));
    names.push_back("a" + std::string(1, static_cast<char>(byte)) + "\xC3\xA9" +
                    std::string(1, static_cast<char>(byte)));
  }
  std::mt19937 random(20240615);
  std::uniform_int_distribution<int> length(1, 12);
  std::uniform_int_distribution<int> highByte(0x80, 0xFF);  // mostly bytes of multibyte sequences
  std::uniform_int_distribution<int> anyByte(1, 0xFF);
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    for (int n = length(random); n > 0; --n) name += static_cast<char>(i % 4 == 0 ? anyByte(random) : highByte(random));
    names.push_back(name);
  }
  for (const std::string& name : names) {
    const std::optional<std::string> back = zktxt::FileNameFromHostText(zktxt::FileNameToHostText(name));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, name);
  }
}

// Host text that no file name gives: U+0000, a lone surrogate outside the byte escapes (among them
// U+DC00 to U+DC7F, which would stand for ASCII bytes such as '/'). It narrows to nothing rather than
// to a stand-in that would name another file. Escapes that spell UTF-8 give its bytes.
TEST(FileNames, TextThatNamesNoFileDoesNotNarrow) {
  const std::u16string none[] = {u"\xD800", u"a\xD83D", u"\xD83Dz", u"\xDE00", u"\xDC7F",
                                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): "etc" must not extend the escape
                                 u"/tmp\xDC2F"
                                 u"etc",
                                 u"\xDD00", u"\xDFFF", std::u16string(u"a\0b", 3)};
  for (const std::u16string& text : none) EXPECT_EQ(zktxt::FileNameFromHostText(text), std::nullopt);
  EXPECT_EQ(zktxt::FileNameFromHostText(u"\xDCC3\xDCA9"), "\xC3\xA9");
  EXPECT_EQ(zktxt::FileNameFromHostText(u""), "");
}

}  // namespace
