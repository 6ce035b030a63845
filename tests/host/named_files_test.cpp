// The files a product document names: each with its role, looked for beside the document, present
// with its size or missing with why; names that are absolute or lead out of the document's folder
// reported as written and never looked at; on the real documents, every data file a tile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include <pugixml.hpp>

#include "host/program/named_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A product document naming one file of each kind, laid out as the real ones name them.
const char kProduct[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="LIBRARY/STYLE.XSL"?>
<Dimap_Document>
  <Metadata_Identification><METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE></Metadata_Identification>
  <Dataset_Identification>
    <DATASET_TN_PATH href="ICON_A.JPG"/>
    <DATASET_QL_PATH href="PREVIEW_A.JPG"/>
  </Dataset_Identification>
  <Dataset_Content><Dataset_Components>
    <Component><COMPONENT_TITLE>Processing</COMPONENT_TITLE><COMPONENT_CONTENT>Lineage Information</COMPONENT_CONTENT>
      <COMPONENT_PATH href="LINEAGE/PROCESSING_A.XML"/></Component>
    <Component><COMPONENT_TITLE>RPC Model</COMPONENT_TITLE><COMPONENT_CONTENT>Geoposition Model</COMPONENT_CONTENT>
      <COMPONENT_PATH href="RPC_A.XML"/></Component>
    <Component><COMPONENT_TITLE>LUT</COMPONENT_TITLE><COMPONENT_CONTENT>Look Up Table</COMPONENT_CONTENT>
      <COMPONENT_PATH href="LUT_A.XML"/></Component>
    <Component><COMPONENT_TITLE>Notes</COMPONENT_TITLE><COMPONENT_PATH href="sub/../NOTES.TXT"/></Component>
    <Component><COMPONENT_TITLE>Outside</COMPONENT_TITLE><COMPONENT_PATH href="../SECRET.XML"/></Component>
    <Component><COMPONENT_TITLE>Absolute</COMPONENT_TITLE><COMPONENT_PATH href="ABSOLUTE"/></Component>
  </Dataset_Components></Dataset_Content>
  <Production><PRODUCER_URL href="http://www.example.com"/></Production>
  <Geoposition><Geoposition_Models><Rational_Function_Model><Component>
    <COMPONENT_TITLE>RPC Model</COMPONENT_TITLE><COMPONENT_PATH href="RPC_A.XML"/>
  </Component></Rational_Function_Model></Geoposition_Models></Geoposition>
  <Raster_Data><Data_Access><Data_Files>
    <Data_File><DATA_FILE_PATH href="IMG_A_R1C1.JP2"/></Data_File>
    <Data_File><DATA_FILE_PATH href="IMG_A_R1C2.JP2"/></Data_File>
    <Data_File><DATA_FILE_PATH href="IMG_A_R2C1.JP2"/></Data_File>
  </Data_Files></Data_Access></Raster_Data>
  <Quality_Assessment><Imaging_Quality_Measurement><Quality_Mask><Component>
    <COMPONENT_TITLE>Cloud_Cotation Mask</COMPONENT_TITLE><COMPONENT_CONTENT>GML MASK</COMPONENT_CONTENT>
    <COMPONENT_PATH href="MASKS/CLD_A_MSK.GML"/>
  </Component></Quality_Mask></Imaging_Quality_Measurement></Quality_Assessment>
</Dimap_Document>
)";

TEST(HostNamedFiles, EachFileOnceWithItsRoleAndWhetherItIsThere) {
  const TempFolder folder;
  const fs::path product = folder.Path() / "ORDER/IMG_A";
  // The absolute name points at a file that is there: it must still not be looked at.
  const fs::path absolute = folder.Write("ABSOLUTE_TARGET", "there");
  std::string text = kProduct;
  text.replace(text.find("href=\"ABSOLUTE\""), 15, "href=\"" + absolute.string() + "\"");
  const fs::path document = folder.Write("ORDER/IMG_A/DIM_A.XML", text);
  folder.Write("ORDER/SECRET.XML", "beside the product, outside its folder");
  folder.Write("ORDER/IMG_A/IMG_A_R1C1.JP2", "12345");
  folder.Write("ORDER/IMG_A/img_a_r1c2.jp2", "123");   // differs in case only
  fs::create_directories(product / "IMG_A_R2C1.JP2");  // a folder in a tile's place
  folder.Write("ORDER/IMG_A/RPC_A.XML", "<rpc/>");
  folder.Write("ORDER/IMG_A/NOTES.TXT", "");
  folder.Write("ORDER/IMG_A/LIBRARY/STYLE.XSL", "<xsl/>");

  const NamedFiles named = ReadNamedFiles(DeliveryFile::OnDisk(document));
  ASSERT_TRUE(named.read) << named.unreadable;
  const struct {
    fs::path path;
    const char* role;
    bool present;
    std::uintmax_t bytes;
    const char* reason;  // a part of it
  } expected[] = {
      {product / "LIBRARY/STYLE.XSL", "styleSheet", true, 6, ""},
      {product / "ICON_A.JPG", "icon", false, 0, "no such file"},
      {product / "PREVIEW_A.JPG", "preview", false, 0, "no such file"},
      {product / "LINEAGE/PROCESSING_A.XML", "lineage", false, 0, "no such file"},
      {product / "RPC_A.XML", "rpcModel", true, 6, ""},  // named twice, listed once
      {product / "LUT_A.XML", "lookUpTable", false, 0, "no such file"},
      {product / "NOTES.TXT", "component", true, 0, ""},
      {"../SECRET.XML", "component", false, 0, "leads out of the document's folder, not looked at"},
      {absolute, "component", false, 0, "an absolute name, not looked at"},
      {product / "IMG_A_R1C1.JP2", "tile", true, 5, ""},
      {product / "img_a_r1c2.jp2", "tile", true, 3, ""},
      {product / "IMG_A_R2C1.JP2", "tile", false, 0, "not a regular file"},
      {product / "MASKS/CLD_A_MSK.GML", "mask", false, 0, "no such file"},
  };
  ASSERT_EQ(named.files.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const NamedFile& file = named.files[i];
    SCOPED_TRACE(expected[i].path.string());
    EXPECT_EQ(file.path, expected[i].path);
    EXPECT_STREQ(NamedFileRoleName(file.role), expected[i].role);
    EXPECT_EQ(file.present, expected[i].present);
    EXPECT_EQ(file.bytes, expected[i].bytes);
    EXPECT_NE(file.reason.find(expected[i].reason), std::string::npos) << file.reason;
  }
  EXPECT_EQ(named.Count(NamedFileRole::kTile), 3u);
  EXPECT_EQ(named.MissingTiles(), 1u);
  EXPECT_EQ(named.MissingOthers(), 7u);
  EXPECT_EQ(MissingText(named), "1 of 3 tiles missing, 7 other named files missing");

  // The JSON member: present files with their size, the others with why.
  const nlohmann::ordered_json json = NamedFilesJson(named);
  ASSERT_EQ(json.size(), std::size(expected));
  EXPECT_EQ(json[9].dump(), "{\"path\":\"" + (product / "IMG_A_R1C1.JP2").string() +
                                "\",\"role\":\"tile\",\"present\":true,\"bytes\":5}");
  EXPECT_EQ(json[11].dump(), "{\"path\":\"" + (product / "IMG_A_R2C1.JP2").string() +
                                 "\",\"role\":\"tile\",\"present\":false,\"reason\":\"not a regular file\"}");
  // Missing lines, one a file, the names as a terminal shows them.
  const std::string lines = MissingLines(named, "  ");
  EXPECT_NE(lines.find("  missing tile " + (product / "IMG_A_R2C1.JP2").string() + ": not a regular file\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("IMG_A_R1C1"), std::string::npos) << lines;
}

// Names relative to the folder the user named the document by, not to the working folder; a
// document that does not parse names nothing, one that cannot be read says why.
TEST(HostNamedFiles, NamesAreTakenBesideTheDocument) {
  const TempFolder folder;
  folder.Write("IMG_A/IMG_A_R1C1.JP2", "");
  std::string text = kProduct;
  const fs::path document = folder.Write("IMG_A/DIM_A.XML", text);
  const fs::path here = fs::current_path();
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  const NamedFiles relative = ReadNamedFiles(DeliveryFile::OnDisk("IMG_A/DIM_A.XML"));
  ASSERT_EQ(chdir(here.c_str()), 0);
  std::set<fs::path> present;
  for (const NamedFile& file : relative.files) {
    if (file.present) present.insert(file.path);
  }
  EXPECT_EQ(present, std::set<fs::path>{"IMG_A/IMG_A_R1C1.JP2"});

  std::string broken = "<Dimap_Document><Raster_Data><Data_Files>";
  const NamedFiles unparsed = NamedFilesOf(broken, DeliveryFile::OnDisk(document));
  EXPECT_TRUE(unparsed.read);
  EXPECT_TRUE(unparsed.files.empty());
  const NamedFiles missing = ReadNamedFiles(DeliveryFile::OnDisk(folder.Path() / "IMG_A/DIM_MISSING.XML"));
  EXPECT_FALSE(missing.read);
  EXPECT_EQ(missing.unreadable, "No such file or directory");
  EXPECT_TRUE(NamedFilesJson(missing).is_null());
}

// The real documents: every data file is a tile, every RPC_ component the RPC model, every MASKS/
// component a mask, each named file once; read here with pugixml for the expected counts.
TEST(HostNamedFiles, RealDocumentsNameTheirTilesMasksAndRpcModel) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const char* sensor : {"phr", "pneo"}) {
    for (const fs::path& document : RealDocuments(sensor)) {
      SCOPED_TRACE(document.string());
      pugi::xml_document xml;
      ASSERT_TRUE(xml.load_file(document.c_str(), pugi::parse_default | pugi::parse_pi));
      std::set<std::string> tiles, masks, rpc, all;
      for (const pugi::xpath_node& node : xml.select_nodes("//*[@href]")) {
        const std::string element = node.node().name();
        const std::string href = node.node().attribute("href").value();
        if (!element.ends_with("_PATH")) continue;
        all.insert(href);
        if (element == "DATA_FILE_PATH") tiles.insert(href);
        if (href.rfind("MASKS/", 0) == 0) masks.insert(href);
        if (href.rfind("RPC_", 0) == 0) rpc.insert(href);
      }
      ASSERT_FALSE(tiles.empty());
      const NamedFiles named = ReadNamedFiles(DeliveryFile::OnDisk(document));
      EXPECT_EQ(named.Count(NamedFileRole::kTile), tiles.size());
      EXPECT_EQ(named.Count(NamedFileRole::kMask), masks.size());
      EXPECT_EQ(named.Count(NamedFileRole::kRpcModel), rpc.size());
      // Each once, the style sheet besides: a real document names no file outside its folder.
      const bool styled = xml.select_node("/processing-instruction('xml-stylesheet')") != nullptr;
      EXPECT_EQ(named.files.size(), all.size() + (styled ? 1 : 0));
      for (const NamedFile& file : named.files) {
        EXPECT_EQ(file.path.parent_path().string().rfind(document.parent_path().string(), 0), 0u) << file.path;
      }
      // Nothing but the documents is beside the project: every tile is missing.
      EXPECT_EQ(named.MissingTiles(), tiles.size());
    }
  }
}

}  // namespace
