// The head of a file as the folder walk reads it: the root element as a parser finds it, and no more
// of the file read than the answer needs (the rest of a large archive, document or style sheet is
// never read); the head's profile the same however far the file goes on; and the fields a catalog
// shows, read in the same parse only when asked for.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include "host/program/delivery.h"
#include "host/program/dimap_head.h"
#include "host/program/document_fields.h"
#include "host/program/scene_document.h"
#include "host/program/user_file.h"

#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Two kinds of no root are told apart. Nothing means the bytes so far leave it open: "<Dimap_Docu"
// may still grow into a longer name. An empty name is final: no bytes after "</Dimap_Document>"
// can give that text a root, so a reader may stop there.
TEST(HostDimapHead, RootElementAsAParserFindsIt) {
  const struct {
    // A std::string and not a const char*, because the tar case holds NULs: its s suffix keeps the
    // "<Dimap_Document>" after them, which the parser must not reach.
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
    // Must come before the names are compared and must end the test on a mismatch: below, only
    // root is tested before both optionals are dereferenced.
    ASSERT_EQ(root.has_value(), c.root.has_value());
    if (root) {
      EXPECT_EQ(*root, *c.root);
    }
  }
}

// 8 MiB, 8388608 bytes: well above the 65536 and 1 << 20 bounds below, so a reader that took in a
// whole file would break them.
constexpr size_t kLarge = size_t{8} << 20;

// In: a folder, a name, the file's first bytes, its whole size (the rest a hole of zeros).
fs::path Sparse(const TempFolder& folder, const std::string& name, const std::string& start, size_t size) {
  fs::path file = folder.Write(name, start);
  // size is the whole length, not an addition to start. It has to be at least start.size(), or the
  // resize would cut the markup the case is about.
  fs::resize_file(file, size);
  return file;
}

// Past its first bytes each file holds only zeros, so the answer has to come from the start. What
// is checked is how many bytes were read for it, along with the answer itself.
TEST(HostDimapHead, ReadsNoFurtherThanTheAnswerNeeds) {
  const TempFolder folder;
  // The spaces around PHR_SENSOR are there for the last loop, which expects the profile without
  // them.
  const std::string identification =
      "<Metadata_Identification><METADATA_PROFILE> PHR_SENSOR </METADATA_PROFILE>"
      "<METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE></Metadata_Identification>";
  // The comment of 300000 characters puts the identification beyond the first 65536 bytes but well
  // inside 1 << 20, so the reader has to go on after its early reads and still stop long before 8
  // MiB.
  const std::string lateStart = "<?xml version=\"1.0\"?><Dimap_Document><!--" + std::string(300000, 'x') + "-->";
  const struct {
    const char* name;
    fs::path file;
    // An upper bound, not the exact count, so the size of the reader's pieces can change within
    // it. The tar case has its style sheet at byte 512 (17 characters of name and 495 NULs),
    // inside the first 65536.
    size_t mostRead;
    // Whether the root is Dimap_Document. This holds for the endless document too: its
    // identification is never closed, and the file is larger than kUserFileCap, yet the root at
    // its start has settled the question.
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
    // Stopping at kUserFileCap counts as an answer and not as a failure, so the endless document
    // must leave this empty as well.
    EXPECT_TRUE(reading.unreadable.empty()) << reading.unreadable;
    EXPECT_LE(reading.bytesRead, c.mostRead);
    // Without a lower bound, a reading that never got a byte would meet the limit above.
    EXPECT_GT(reading.bytesRead, 0u);
    EXPECT_EQ(reading.head.dimap, c.dimap);
  }
  for (const char* name : {"DIM_EARLY.XML", "DIM_LATE.XML"}) {
    const HeadReading reading = ReadDimapHead(folder.Path() / name);
    EXPECT_EQ(reading.head.profile, "PHR_SENSOR") << name;
    EXPECT_EQ(reading.head.subprofile, "PRODUCT") << name;
  }
}

// The head a parse of the whole file gives, as the walk read it before it read only prefixes.
DimapHead WholeParseHead(const fs::path& file) {
  pugi::xml_document document;
  // The result is left unchecked on purpose of the comparison: pugixml keeps the nodes it built
  // before an error, so a broken document still gives the part of its head that precedes the
  // break. With no root at all, the name below is "" and the head comes back empty.
  document.load_file(file.c_str());
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "Dimap_Document") return {};
  auto trimmed = [](const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // The test for npos is needed: substr from npos throws on a text that is empty or all blanks.
    // For " PHR_SENSOR " first is 1 and the last character is at 10, so 10 + 1 - 1 = 10 characters
    // are kept.
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
  };
  // child looks only at direct children of the root, so an identification nested in another
  // element is passed over. If there is none, the null node gives "" for both values.
  const pugi::xml_node identification = root.child("Metadata_Identification");
  return {true, trimmed(identification.child_value("METADATA_PROFILE")),
          trimmed(identification.child_value("METADATA_SUBPROFILE"))};
}

// Of most documents only the first few KiB are read; wherever the end tag of the identification
// is not the end of a whole first part of the document (in a comment, in CDATA, closing a nested
// element), the head is still the one a parse of the whole file gives.
TEST(HostDimapHead, PrefixGivesWhatTheWholeFileGives) {
  const TempFolder folder;
  // Closes a Metadata_Identification that it does not open: each case writes the start tag itself
  // and can put its misleading end tag before or after it.
  const std::string profile =
      "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE><METADATA_SUBPROFILE>PRODUCT"
      "</METADATA_SUBPROFILE></Metadata_Identification>";
  // The 100000 blanks keep the end of the document far from the identification, so a short prefix
  // is never the whole file.
  const std::string rest = "<Raster_Data>" + std::string(100000, ' ') + "</Raster_Data></Dimap_Document>";
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"end tag in a comment before it",
       "<Dimap_Document><!-- </Metadata_Identification> --><Metadata_Identification>" + profile + rest},
      {"end tag in a comment inside it",
       "<Dimap_Document><Metadata_Identification><!-- </Metadata_Identification> -->" + profile + rest},
      {"end tag in CDATA inside it",
       "<Dimap_Document><Metadata_Identification><X><![CDATA[</Metadata_Identification>]]></X>" + profile + rest},
      {"a nested one first",
       "<Dimap_Document><Other><Metadata_Identification><METADATA_PROFILE>OTHER</METADATA_PROFILE>"
       "</Metadata_Identification></Other><Metadata_Identification>" +
           profile + rest},
      {"longer than the first piece",
       "<Dimap_Document><Metadata_Identification><NOTE>" + std::string(20000, 'n') + "</NOTE>" + profile + rest},
      {"in Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Dimap_Document><Metadata_Identification>"
       "<METADATA_PROFILE>PHR_SENSOR\xE9</METADATA_PROFILE></Metadata_Identification>" +
           rest},
      {"broken before its end",
       "<Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR</WRONG>" + profile + rest},
      {"no identification", "<Dimap_Document>" + rest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes the same DIM.XML, so both readings of it have to be done before the next
    // round.
    const fs::path file = folder.Write("DIM.XML", c.content);
    const HeadReading reading = ReadDimapHead(file);
    // The expected head is computed and not written out. For the document broken inside its
    // identification, this holds the prefix reading to whatever pugixml recovers from the full
    // text.
    const DimapHead whole = WholeParseHead(file);
    EXPECT_EQ(reading.head.dimap, whole.dimap);
    EXPECT_EQ(reading.head.profile, whole.profile);
    EXPECT_EQ(reading.head.subprofile, whole.subprofile);
  }

  std::vector<fs::path> documents = RealDocuments("phr");
  const std::vector<fs::path> pneo = RealDocuments("pneo");
  documents.insert(documents.end(), pneo.begin(), pneo.end());
  // The samples are added whatever RealDocuments returned, so the loop below always has documents
  // to check.
  documents.push_back(SampleDocument("phr"));
  documents.push_back(SampleDocument("pneo"));
  for (const fs::path& document : documents) {
    SCOPED_TRACE(document.string());
    const HeadReading reading = ReadDimapHead(document);
    const DimapHead whole = WholeParseHead(document);
    EXPECT_TRUE(reading.head.dimap);
    EXPECT_EQ(reading.head.profile, whole.profile);
    EXPECT_EQ(reading.head.subprofile, whole.subprofile);
    EXPECT_LE(reading.bytesRead, 16384u);
    // Strictly less: a document that is read to its end fails here, so a sample must stay longer
    // than the prefix its head needs.
    EXPECT_LT(reading.bytesRead, fs::file_size(document));
  }
}

}  // namespace

namespace {

// The fields a catalog shows come from the parse that reads the head: the head is the one read
// without them, the files named are those ReadProductFiles finds, and without them nothing past
// the head is read.
TEST(HostDimapHead, FieldsComeFromTheSameParse) {
  const TempFolder folder;
  const std::string identification =
      "<Metadata_Identification><METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>"
      "<METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE></Metadata_Identification>";
  // Three ways a reading can end: a complete document, one whose "</Wrong>" breaks the parse after
  // its identification and job, and a text that is no document.
  std::vector<fs::path> files = {
      folder.Write("DIM_SHORT.XML", "<Dimap_Document>" + identification +
                                        "<Dataset_Identification><DATASET_NAME>DS</DATASET_NAME>"
                                        "</Dataset_Identification></Dimap_Document>"),
      folder.Write("DIM_BROKEN.XML", "<Dimap_Document>" + identification +
                                         "<Product_Information><Delivery_Identification><JOB_ID>J</JOB_ID>"
                                         "</Delivery_Identification><Raster_Data></Wrong>"),
      folder.Write("NOTES.TXT", "no document"),
  };
  for (const fs::path& document : RealDocuments("phr")) files.push_back(document);
  for (const fs::path& document : RealDocuments("pneo")) files.push_back(document);
  files.push_back(SampleDocument("phr"));
  files.push_back(SampleDocument("pneo"));
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const HeadReading head = ReadDimapHead(file);
    const HeadReading whole = ReadDimapHead(file, true);
    EXPECT_FALSE(head.fields.has_value());
    EXPECT_FALSE(head.files.has_value());
    EXPECT_EQ(whole.head.dimap, head.head.dimap);
    EXPECT_EQ(whole.head.profile, head.head.profile);
    EXPECT_EQ(whole.head.subprofile, head.head.subprofile);
    // Fields depend on the root alone: the broken document has them, NOTES.TXT does not, and the
    // latter leaves the round on the next line.
    EXPECT_EQ(whole.fields.has_value(), head.head.dimap);
    if (!head.head.dimap) continue;
    // Asking for the fields costs the whole file, since they may stand anywhere after the
    // identification.
    EXPECT_EQ(whole.bytesRead, fs::file_size(file));
    // A broken document gives its fields as far as it goes, and no files: the walk reads those itself.
    const ProductFiles named = ReadProductFiles(file);
    // No files and unknown files differ: DIM_SHORT.XML names no data file and still has a value
    // here, while the broken document has none, as its list could be cut short.
    EXPECT_EQ(whole.files.has_value(), file.filename() != "DIM_BROKEN.XML");
    if (whole.files) {
      EXPECT_EQ(whole.files->dataFiles, named.dataFiles);
      EXPECT_EQ(whole.files->components, named.components);
    }
  }
  // JOB_ID is closed before the "</Wrong>" that stops the parse, so it survives.
  EXPECT_EQ(ReadDimapHead(folder.Path() / "DIM_BROKEN.XML", true).fields->jobId, "J");
  EXPECT_EQ(ReadDimapHead(folder.Path() / "DIM_SHORT.XML", true).fields->productId, "DS");
}

DocumentFields FieldsOf(const std::string& xml) {
  pugi::xml_document document;
  // EXPECT, because ASSERT cannot be used in a function that returns a value. The parsed tree goes
  // away on return, so the fields must not point into it.
  EXPECT_TRUE(document.load_string(xml.c_str()));
  return ReadDocumentFields(document.document_element());
}

// The centre's values, not the first location's; the first strip source; texts trimmed; a number
// that is none, or an element that is missing, is nothing.
TEST(HostDocumentFields, WhereEachFieldIsRead) {
  // Each wrong choice would show as a different value: the first location carries 1, 2, 3 and 4,
  // the source GROUND has no Strip_Source, and a later strip would give PNEO4. The satellite is
  // MISSION joined to MISSION_INDEX, "PHR" and "1B".
  const DocumentFields fields = FieldsOf(
      "<Dimap_Document><Dataset_Identification><DATASET_NAME> DS_A </DATASET_NAME></Dataset_Identification>"
      "<Dataset_Content><CLOUD_COVERAGE unit=\"percent\">12.5</CLOUD_COVERAGE></Dataset_Content>"
      "<Product_Information><Delivery_Identification><JOB_ID>7-1</JOB_ID></Delivery_Identification>"
      "</Product_Information><Processing_Information><Product_Settings><PROCESSING_LEVEL>SENSOR"
      "</PROCESSING_LEVEL></Product_Settings></Processing_Information><Geometric_Data><Refined_Model><Time>"
      "<Time_Range><START>2024-01-01T00:00:00Z</START><END>2024-01-01T00:00:02Z</END></Time_Range></Time>"
      "</Refined_Model><Use_Area>"
      "<Located_Geometric_Values><LOCATION_TYPE>Top Center</LOCATION_TYPE><Solar_Incidences>"
      "<SUN_AZIMUTH>1</SUN_AZIMUTH><SUN_ELEVATION>2</SUN_ELEVATION></Solar_Incidences><Ground_Sample_Distance>"
      "<GSD_ACROSS_TRACK>3</GSD_ACROSS_TRACK><GSD_ALONG_TRACK>4</GSD_ALONG_TRACK></Ground_Sample_Distance>"
      "</Located_Geometric_Values>"
      "<Located_Geometric_Values><LOCATION_TYPE> Center </LOCATION_TYPE><Solar_Incidences>"
      "<SUN_AZIMUTH>154.25</SUN_AZIMUTH><SUN_ELEVATION>37.5</SUN_ELEVATION></Solar_Incidences>"
      "<Ground_Sample_Distance><GSD_ACROSS_TRACK>0.71</GSD_ACROSS_TRACK><GSD_ALONG_TRACK>0.72</GSD_ALONG_TRACK>"
      "</Ground_Sample_Distance></Located_Geometric_Values></Use_Area></Geometric_Data>"
      "<Dataset_Sources><Source_Identification><SOURCE_ID>GROUND</SOURCE_ID></Source_Identification>"
      "<Source_Identification><Strip_Source><MISSION>PHR</MISSION><MISSION_INDEX>1B</MISSION_INDEX>"
      "</Strip_Source></Source_Identification><Source_Identification><Strip_Source><MISSION>PNEO</MISSION>"
      "<MISSION_INDEX>4</MISSION_INDEX></Strip_Source></Source_Identification></Dataset_Sources></Dimap_Document>");
  EXPECT_EQ(fields.Satellite(), "PHR1B");
  EXPECT_EQ(fields.productId, "DS_A");
  EXPECT_EQ(fields.jobId, "7-1");
  EXPECT_EQ(fields.processingLevel, "SENSOR");
  EXPECT_EQ(fields.cloudCoverage, 12.5);
  EXPECT_EQ(fields.acquisitionStart, "2024-01-01T00:00:00Z");
  EXPECT_EQ(fields.acquisitionEnd, "2024-01-01T00:00:02Z");
  EXPECT_EQ(fields.sunAzimuth, 154.25);
  EXPECT_EQ(fields.sunElevation, 37.5);
  // Compared exactly: 0.71 has no exact binary form, so the text must be converted to the same
  // nearest double as this literal. Going through a float would fail.
  EXPECT_EQ(fields.gsdAcrossTrack, 0.71);
  EXPECT_EQ(fields.gsdAlongTrack, 0.72);

  // Each element here is a near miss: a cloud cover that is no number, a sun azimuth at a location
  // other than the centre, a job of one blank. A fallback to the first location would give azimuth
  // 1.
  const DocumentFields none = FieldsOf(
      "<Dimap_Document><Dataset_Content><CLOUD_COVERAGE>unknown</CLOUD_COVERAGE></Dataset_Content><Geometric_Data>"
      "<Use_Area><Located_Geometric_Values><LOCATION_TYPE>Top Center</LOCATION_TYPE><Solar_Incidences>"
      "<SUN_AZIMUTH>1</SUN_AZIMUTH></Solar_Incidences></Located_Geometric_Values></Use_Area></Geometric_Data>"
      "<Product_Information><Delivery_Identification><JOB_ID> </JOB_ID></Delivery_Identification>"
      "</Product_Information></Dimap_Document>");
  EXPECT_EQ(none, DocumentFields{});
  EXPECT_EQ(none.Satellite(), std::nullopt);
}

// The walk names where a scene's fields are read only when asked, however the scene was named.
TEST(HostDocumentFields, TheWalkGivesThemWhenAsked) {
  // The folder holds two scenes in three files: scene.tif with its scene.xml, and other.txt, a
  // document by its content though not by its name.
  const TempFolder folder;
  const fs::path image = folder.Copy(SampleImage("phr"), "scene.tif");
  const fs::path document = folder.Copy(SampleDocument("phr"), "scene.xml");
  const fs::path other = folder.Copy(SampleDocument("pneo"), "other.txt");
  const DocumentFields phr = ReadDimapHead(SampleDocument("phr"), true).fields.value();
  const DocumentFields pneo = ReadDimapHead(SampleDocument("pneo"), true).fields.value();
  // Shows that the sample really was read, so the comparisons below cannot succeed on empty
  // fields.
  ASSERT_EQ(phr.Satellite(), "PHR1A");
  const struct {
    std::vector<fs::path> operands;
    // True only for other.txt, which is named alone and has no image beside it; scene.xml has
    // scene.tif.
    bool dimap;
    // In the order of the walk: for the folder, other.txt comes before scene.tif, hence pneo
    // first.
    std::vector<DocumentFields> fields;
  } cases[] = {
      {{folder.Path()}, false, {pneo, phr}},
      {{image}, false, {phr}},
      {{document}, false, {phr}},
      {{other}, true, {pneo}},
      {{SamplesFolder()}, false, {phr, pneo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands.front().string());
    std::vector<DocumentFields> found;
    for (const DeliveryItem& item : FindDeliveryItems(c.operands, {.dimapDocuments = c.dimap, .withFields = true})) {
      if (item.role != DeliveryItem::Role::kScene) continue;
      ASSERT_FALSE(item.fieldsFrom.empty()) << item.path;
      // The walk hands over only a path. The fields come from this second step, which reads the
      // document at that path.
      const std::optional<DocumentFields> fields = ReadSceneDocument(item.fieldsFrom, {}).fields;
      ASSERT_TRUE(fields.has_value()) << item.path;
      found.push_back(*fields);
    }
    // Comparing whole lists also catches a scene given twice, as the image and its document might
    // be, or one left out.
    EXPECT_EQ(found, c.fields);
    for (const DeliveryItem& item : FindDeliveryItems(c.operands, {.dimapDocuments = c.dimap}))
      EXPECT_TRUE(item.fieldsFrom.empty());
  }
}

}  // namespace
