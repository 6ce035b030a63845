// The head of a file as the folder walk reads it: the root element as a parser finds it, and no more
// of the file read than the answer needs (the rest of a large archive, document or style sheet is
// never read); the head's profile the same however far the file goes on.
#include <gtest/gtest.h>

#include "host/program/dimap_head.h"
#include "host/program/user_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(HostDimapHead, RootElementAsAParserFindsIt) {
  const struct {
    std::string bytes;
    std::optional<std::string> root;  // nothing: more bytes are needed
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- a <note> -->\n<Dimap_Document version=\"2.0\">", "Dimap_Document"},
      {"<Dimap_Document>", "Dimap_Document"},
      {"<Dimap_Document/>", "Dimap_Document"},
      {"text first<Dimap_Document>", "Dimap_Document"},
      {"<!DOCTYPE d [<!ENTITY e '>'>]><Dimap_Document>", "Dimap_Document"},
      {"<?xml-stylesheet href=\"STYLE.XSL\"?><xsl:stylesheet xmlns:xsl=\"x\">", "xsl:stylesheet"},
      {"<![CDATA[<Dimap_Document>]]><Other>", "Other"},
      {"LIBRARY/STYLE.XSL\0\0\0<Dimap_Document>"s, ""},  // a tar archive: the parser stops at the NUL
      {"</Dimap_Document>", ""},
      {"<?xml version=\"1.0\"", std::nullopt},
      {"<!-- <Dimap_Document> ", std::nullopt},
      {"<Dimap_Docu", std::nullopt},
      {"<!", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::optional<std::string_view> root = RootElementName(c.bytes);
    ASSERT_EQ(root.has_value(), c.root.has_value());
    if (root) {
      EXPECT_EQ(*root, *c.root);
    }
  }
}

constexpr size_t kLarge = size_t{8} << 20;

// In: a folder, a name, the file's first bytes, its whole size (the rest a hole of zeros).
fs::path Sparse(const TempFolder& folder, const std::string& name, const std::string& start, size_t size) {
  const fs::path file = folder.Write(name, start);
  fs::resize_file(file, size);
  return file;
}

TEST(HostDimapHead, ReadsNoFurtherThanTheAnswerNeeds) {
  const TempFolder folder;
  const std::string identification =
      "<Metadata_Identification><METADATA_PROFILE> PHR_SENSOR </METADATA_PROFILE>"
      "<METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE></Metadata_Identification>";
  const std::string lateStart = "<?xml version=\"1.0\"?><Dimap_Document><!--" + std::string(300000, 'x') + "-->";
  const struct {
    const char* name;
    fs::path file;
    size_t mostRead;
    bool dimap;
  } cases[] = {
      {"a tar archive starting with a style sheet",
       Sparse(folder, "delivery.tar",
              "LIBRARY/STYLE.XSL"s + std::string(495, '\0') + "<xsl:template match=\"Dimap_Document\"/>", kLarge),
       65536, false},
      {"a style sheet that names the root",
       Sparse(folder, "STYLE.XSL", "<xsl:stylesheet><xsl:template match=\"Dimap_Document\"/>", kLarge), 65536, false},
      {"a document whose identification ends early",
       Sparse(folder, "DIM_EARLY.XML", "<Dimap_Document>" + identification, kLarge), 65536, true},
      {"a document whose identification ends late", Sparse(folder, "DIM_LATE.XML", lateStart + identification, kLarge),
       1 << 20, true},
      {"a document whose identification never ends",
       Sparse(folder, "DIM_ENDLESS.XML", "<Dimap_Document><Metadata_Identification><!--", kUserFileCap + kLarge),
       kUserFileCap, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadReading reading = ReadDimapHead(c.file);
    EXPECT_TRUE(reading.unreadable.empty()) << reading.unreadable;
    EXPECT_LE(reading.bytesRead, c.mostRead);
    EXPECT_GT(reading.bytesRead, 0u);
    EXPECT_EQ(reading.head.dimap, c.dimap);
  }
  for (const char* name : {"DIM_EARLY.XML", "DIM_LATE.XML"}) {
    const HeadReading reading = ReadDimapHead(folder.Path() / name);
    EXPECT_EQ(reading.head.profile, "PHR_SENSOR") << name;
    EXPECT_EQ(reading.head.subprofile, "PRODUCT") << name;
  }
}

}  // namespace
