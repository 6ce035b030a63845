// DimapRootNode reads a file only as far as it needs to know the profile, when the document allows.
#include <gtest/gtest.h>

#include <tuple>

#include "dimap/dimap_testing.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/document_folders.h"
#include "tests/support/fixture_documents.h"

namespace {

// The PHR fixture with text inserted right after <Dimap_Document>.
std::string WithLeadingContent(const std::string& content) {
  return Replaced(PhrFixture(), "<Dimap_Document>\n", "<Dimap_Document>\n" + content);
}

std::wstring ProfileOf(const std::filesystem::path& path) {
  DimapRootNode root;
  root.Initialize(path.wstring());
  return root.GetProfileName();
}

TEST(DimapRootNode, ReadsTheProfileWithoutParsingTheRestOfTheFile) {
  TempFolder folder;
  // Everything after the identification is broken: only a reader that stops early gets the profile.
  const std::string broken = Replaced(PhrFixture(), "<Dataset_Content>", "<Dataset_Content <<< &&& ]]>");
  const std::filesystem::path path = folder.Write("broken_tail.xml", broken);
  EXPECT_EQ(ProfileOf(path), L"PHR_SENSOR");
  EXPECT_NE(RuntimeErrorOf([&] { OpenAs(path, L"PHR_SENSOR"); }).find("malformed XML"), std::string::npos);
}

TEST(DimapRootNode, FindsTheProfileWhereverTheClosingTagFallsAmongTheReadPieces) {
  TempFolder folder;
  // Pad the document so that </Metadata_Identification> starts around the end of the first 4 KiB piece
  // and of the second (8 KiB more), and far beyond them.
  const std::string plain = PhrFixture();
  const std::size_t closing = plain.find("</Metadata_Identification>");
  for (const std::size_t target :
       {4096u - 30, 4096u - 20, 4096u - 10, 4096u - 1, 4096u, 4096u + 1, 12288u - 13, 12288u - 26, 12288u, 200000u}) {
    SCOPED_TRACE(target);
    const std::size_t padding = target - closing - std::string("<!---->").size();
    const std::string text =
        Replaced(plain, "<METADATA_PROFILE>", "<!--" + std::string(padding, 'x') + "--><METADATA_PROFILE>");
    ASSERT_EQ(text.find("</Metadata_Identification>"), target);
    EXPECT_EQ(ProfileOf(folder.Write("padded.xml", text)), L"PHR_SENSOR");
  }
}

// Read in pieces of up to 1 MiB, a buffer grown to the exact size at each piece copies what it holds
// again and again: quadratic in the file. Grown geometrically, each byte is copied a bounded number of
// times, whether the profile is settled by a long prefix or only by the whole file.
TEST(DimapRootNode, ReadingFarIntoALargeFileCopiesEachByteABoundedNumberOfTimes) {
  TempFolder folder;
  const std::string padding = "<!--" + std::string(std::size_t{12} << 20, 'x') + "-->";
  const std::string cases[] = {
      Replaced(PhrFixture(), "<METADATA_PROFILE>", padding + "<METADATA_PROFILE>"),  // a long prefix
      Replaced(PhrFixture(), "</Dimap_Document>", padding + "</Dimap_Document>"),    // trap: whole file
  };
  const std::string trapped =
      Replaced(cases[1], "<METADATA_FORMAT", "<!-- </Metadata_Identification> --><METADATA_FORMAT");
  for (const std::string& text : {cases[0], trapped}) {
    const std::filesystem::path path = folder.Write("large.xml", text);
    const int64_t before = zkdimap_test_BytesCopiedGrowing();
    EXPECT_EQ(ProfileOf(path), L"PHR_SENSOR");
    EXPECT_LE(zkdimap_test_BytesCopiedGrowing() - before, static_cast<int64_t>(2 * text.size()));
  }
}

TEST(DimapRootNode, ClosingTagThatIsNoTagFallsBackToTheWholeDocument) {
  TempFolder folder;
  const std::string cases[] = {
      "<!-- </Metadata_Identification> -->",
      "<![CDATA[ </Metadata_Identification> ]]>",
      "<Note text=\"</Metadata_Identification>\"/>",
  };
  for (const std::string& trap : cases) {
    SCOPED_TRACE(trap);
    const std::string text = Replaced(PhrFixture(), "<METADATA_FORMAT", trap + "<METADATA_FORMAT");
    EXPECT_EQ(ProfileOf(folder.Write("trap.xml", text)), L"PHR_SENSOR");
  }
  // A Metadata_Identification nested elsewhere closes first; the root's own one comes later.
  const std::string nested = WithLeadingContent(
      "<Other><Metadata_Identification><METADATA_PROFILE>WRONG</METADATA_PROFILE></Metadata_Identification></Other>\n");
  EXPECT_EQ(ProfileOf(folder.Write("nested.xml", nested)), L"PHR_SENSOR");
}

TEST(DimapRootNode, ProfileErrorsNameTheFileAndTheElement) {
  TempFolder folder;
  const std::filesystem::path noProfile =
      folder.Write("none.xml", Replaced(PhrFixture(), "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>", ""));
  const std::string message = RuntimeErrorOf([&] { ProfileOf(noProfile); });
  EXPECT_NE(message.find(noProfile.string()), std::string::npos) << message;
  EXPECT_NE(message.find("missing mandatory element Dimap_Document/Metadata_Identification/METADATA_PROFILE"),
            std::string::npos)
      << message;
  // No identification at all: the whole file is read to be sure.
  std::string text = Replaced(PhrFixture(), "<Metadata_Identification>", "<Identification>");
  text = Replaced(text, "</Metadata_Identification>", "</Identification>");
  const std::string whole = RuntimeErrorOf([&] { ProfileOf(folder.Write("noid.xml", text)); });
  EXPECT_NE(whole.find("missing mandatory element Dimap_Document/Metadata_Identification/METADATA_PROFILE"),
            std::string::npos)
      << whole;
  const std::string malformed =
      RuntimeErrorOf([&] { ProfileOf(folder.Write("bad.xml", Replaced(PhrFixture(), "<METADATA_FORMAT", "<<"))); });
  EXPECT_NE(malformed.find("malformed XML"), std::string::npos) << malformed;
}

// A UTF-16 file never shows the closing tag as UTF-8 bytes, so its root is read from the whole file.
TEST(DimapRootNode, DocumentsWithAByteOrderMarkOrInUtf16AreRead) {
  TempFolder folder;
  const std::string utf16 = Utf16Bytes(Replaced(PhrFixture(), "encoding=\"UTF-8\"", "encoding=\"UTF-16\""), false);
  const std::pair<std::string, std::string> cases[] = {{"bom.xml", "\xEF\xBB\xBF" + PhrFixture()},
                                                       {"utf16.xml", utf16}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = folder.Write(name, bytes);
    EXPECT_EQ(ProfileOf(path), L"PHR_SENSOR");
    const auto document = OpenAs(path, L"PHR_SENSOR");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->TimeStampGet().ReferenceTimeGet(), L"2020-02-03T04:05:06.5Z");
  }
}

TEST(DimapRootNode, RealDocumentsNameTheirProfile) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::tuple<const char*, const char*, std::wstring> cases[] = {
      {"phr", "285_DIM_PHR1A_P_201303310839568_SEN_620285101-001.XML", L"PHR_SENSOR"},
      {"phr", "DIM_PHR1B_P_202501190507591_SEN_7249970101-1.XML", L"PHR_SENSOR"},
      {"pneo", "DIM_PNEO3_202111071029456_PAN_trimmed.XML", L"PNEO_SENSOR"},
  };
  for (const auto& [sensor, file, profile] : cases) {
    EXPECT_EQ(ProfileOf(RealDocument(sensor, file)), profile) << file;
  }
}

}  // namespace
