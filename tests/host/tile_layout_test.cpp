// Where each image file of a product document lies in its scene, as GDAL's DIMAP reader places it
// (host/program/tile_layout.h): (tile_R - 1) x nrows and (tile_C - 1) x ncols of NTILES_SIZE, and
// no shift where GDAL shifts none; the file GDAL opened found by its name.
#include "host/program/tile_layout.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "host/program/user_file.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

struct Tile {
  const char* href;
  const char* tileRow;  // nullptr: no attribute
  const char* tileCol;
};

// A product document with these Data_Files and, when size is not empty, a Regular_Tiling of that
// NTILES_SIZE (`nrows="..." ncols="..."`) and overlaps.
std::string Document(const std::vector<Tile>& tiles, const std::string& size, const std::string& overlapRow = "0",
                     const std::string& overlapCol = "0") {
  std::string files;
  for (const Tile& tile : tiles) {
    files += "<Data_File";
    if (tile.tileRow != nullptr) files += std::string(" tile_R=\"") + tile.tileRow + "\"";
    if (tile.tileCol != nullptr) files += std::string(" tile_C=\"") + tile.tileCol + "\"";
    files += std::string("><DATA_FILE_PATH href=\"") + tile.href + "\"/></Data_File>";
  }
  std::string tiling;
  if (!size.empty()) {
    tiling =
        "<Raster_Dimensions><NROWS>20000</NROWS><NCOLS>40000</NCOLS><Tile_Set><NTILES>2</NTILES><Regular_Tiling>"
        "<NTILES_SIZE " +
        size + "/><NTILES_COUNT ntiles_R=\"2\" ntiles_C=\"1\"/><OVERLAP_ROW>" + overlapRow +
        "</OVERLAP_ROW><OVERLAP_COL>" + overlapCol + "</OVERLAP_COL></Regular_Tiling></Tile_Set></Raster_Dimensions>";
  }
  return "<Dimap_Document><Raster_Data><Data_Access><Data_Files>" + files + "</Data_Files></Data_Access>" + tiling +
         "</Raster_Data></Dimap_Document>";
}

TileLayout LayoutOf(const std::string& text) {
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_string(text.c_str()));
  return TileLayoutOf(xml.document_element());
}

struct Case {
  const char* what;
  std::string document;
  std::vector<std::array<long long, 2>> firsts;  // each tile's first row and col
  bool unshifted;                                // GDAL puts a tile at the origin that is not R1C1
};

TEST(TileLayout, PlacesEachTileAsGdalDoes) {
  const std::string size = "nrows=\"15872\" ncols=\"32000\"";
  const std::vector<Case> cases = {
      {"the 2013 documents: two tiles side by side, NTILES_COUNT notwithstanding",
       Document({{"IMG_R1C1.TIF", "1", "1"}, {"IMG_R1C2.TIF", "1", "2"}}, size),
       {{0, 0}, {0, 32000}},
       false},
      {"a 2 x 2 tiling",
       Document(
           {{"A_R1C1.JP2", "1", "1"}, {"A_R1C2.JP2", "1", "2"}, {"A_R2C1.JP2", "2", "1"}, {"A_R2C2.JP2", "2", "2"}},
           "nrows=\"16384\" ncols=\"16384\""),
       {{0, 0}, {0, 16384}, {16384, 0}, {16384, 16384}},
       false},
      {"tiles that overlap",
       Document({{"R1C1.TIF", "1", "1"}, {"R1C2.TIF", "1", "2"}}, size, "0", "16"),
       {{0, 0}, {0, 0}},
       true},
      {"no tiling's size", Document({{"R1C1.TIF", "1", "1"}, {"R1C2.TIF", "1", "2"}}, ""), {{0, 0}, {0, 0}}, true},
      {"a tile without tile_C",
       Document({{"R1C1.TIF", "1", "1"}, {"R1C2.TIF", "1", nullptr}}, size),
       {{0, 0}, {0, 0}},
       true},
      {"a single file of the whole scene", Document({{"scene.tif", "1", "1"}}, ""), {{0, 0}}, false},
      {"a single file that says R1C2: GDAL finds no numbered Data_File",
       Document({{"R1C2.TIF", "1", "2"}}, size),
       {{0, 0}},
       true},
  };
  for (const Case& c : cases) {
    const TileLayout layout = LayoutOf(c.document);
    ASSERT_EQ(layout.tiles.size(), c.firsts.size()) << c.what;
    for (size_t k = 0; k < c.firsts.size(); ++k) {
      EXPECT_EQ(layout.tiles[k].firstRow, c.firsts[k][0]) << c.what << ", tile " << k;
      EXPECT_EQ(layout.tiles[k].firstCol, c.firsts[k][1]) << c.what << ", tile " << k;
    }
    EXPECT_EQ(!layout.unshifted.empty(), c.unshifted) << c.what << ": " << layout.unshifted;
  }
}

// GDAL matches the file it opened to a Data_File by the last part of its href, exactly.
TEST(TileLayout, FindsATileByItsFileNameAsGdalDoes) {
  const TileLayout layout = LayoutOf(
      Document({{"IMG_X_R1C1.TIF", "1", "1"}, {"sub/IMG_X_R1C2.TIF", "1", "2"}}, "nrows=\"100\" ncols=\"200\""));
  const TilePlacement* second = layout.Find("/data/order/sub/IMG_X_R1C2.TIF");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->href, "sub/IMG_X_R1C2.TIF");
  EXPECT_EQ(*second->tileColumn, 2);
  EXPECT_EQ(second->firstCol, 200);
  ASSERT_NE(layout.Find("IMG_X_R1C1.TIF"), nullptr);
  EXPECT_EQ(layout.Find("IMG_X_R1C1.TIF")->firstCol, 0);
  EXPECT_EQ(layout.Find("img_x_r1c2.tif"), nullptr);
  EXPECT_EQ(layout.Find("IMG_X_R1C3.TIF"), nullptr);
}

// The real 2013 documents' second tile starts 32,000 columns in; the others have one tile.
TEST(TileLayout, OfTheRealDocuments) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const std::filesystem::path& document : RealDocuments("phr")) {
    const TileLayout layout = ReadTileLayout(DeliveryFile::OnDisk(document));
    EXPECT_TRUE(layout.unshifted.empty()) << document << ": " << layout.unshifted;
    if (document.filename().string().find("2013") == std::string::npos) {
      ASSERT_EQ(layout.tiles.size(), 1u) << document;
      continue;
    }
    ASSERT_EQ(layout.tiles.size(), 2u) << document;
    EXPECT_EQ(*layout.tileColumns, 32000);
    EXPECT_TRUE(layout.tiles[1].href.ends_with("_R1C2.TIF"));
    EXPECT_EQ(layout.tiles[1].firstRow, 0);
    EXPECT_EQ(layout.tiles[1].firstCol, 32000);
  }
}

TEST(TileLayout, ReadingADocumentThatCannotBeReadOrParsed) {
  const TempFolder folder;
  EXPECT_THROW(ReadTileLayout(DeliveryFile::OnDisk(folder.Path() / "missing.XML")), UnreadableFile);
  EXPECT_THROW(ReadTileLayout(DeliveryFile::OnDisk(folder.Write("broken.XML", "<Dimap_Document><Raster_Data>"))),
               std::runtime_error);
}

}  // namespace
