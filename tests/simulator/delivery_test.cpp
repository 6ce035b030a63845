// pleiades-simulate --tiles: a delivery whose document names its image tiles as a real one does,
// tiles of the sizes the document says, every mark at the pixel its list gives in the tile that
// holds it, and each mark's pixel located by the host program on the ground point listed for it.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/simulator/simulated_delivery.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"
#include "tools/simulator/sample_scenes.h"

namespace simulator_test {
namespace {

namespace fs = std::filesystem;

struct DeliveryCase {
  std::string label;
  std::vector<std::string> options;
  std::string name;  // the scene's name, root of the file names
  int rows, columns, tileRowCount, tileColumnCount, bits;
};

std::vector<DeliveryCase> DeliveryCases() {
  const std::string phr = simulator::SamplePhrConfig().name, pneo = simulator::SamplePneoConfig().name;
  return {
      {"phr_2x2",
       {"--sensor", "phr", "--rows", "2000", "--columns", "2000", "--tiles", "2x2"},
       phr,
       2000,
       2000,
       2,
       2,
       16},
      // The last tile of each way is the smaller one, as the ground segment cuts a scene.
      {"phr_3x2_uneven",
       {"--sensor", "phr", "--rows", "2000", "--columns", "1201", "--tiles", "3x2"},
       phr,
       2000,
       1201,
       3,
       2,
       16},
      {"pneo_1x2_8_bits",
       {"--sensor", "pneo", "--rows", "1500", "--columns", "2101", "--tiles", "1x2", "--bits", "8"},
       pneo,
       1500,
       2101,
       1,
       2,
       8},
      {"pneo_one_tile",
       {"--sensor", "pneo", "--rows", "600", "--columns", "800", "--tiles", "1x1"},
       pneo,
       600,
       800,
       1,
       1,
       16},
  };
}

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.label; }

class Delivery : public testing::TestWithParam<DeliveryCase> {
 protected:
  static void SetUpTestSuite() { GDALAllRegister(); }
  void SetUp() override {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.end(), {"--truth", "--out", folder_.Path().string()});
    const ProcessRun run = Simulate(options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    document_ = folder_.Path() / ("DIM_" + GetParam().name + ".XML");
    ASSERT_EQ(run.out, document_.string() + "\n");
  }
  TempFolder folder_;
  fs::path document_;
};

TEST_P(Delivery, DocumentNamesEveryTileAndTheHostFindsThemAll) {
  const DeliveryCase& c = GetParam();
  const DocumentImage image = ReadDocumentImage(document_);
  EXPECT_EQ(image.rows, c.rows);
  EXPECT_EQ(image.columns, c.columns);
  EXPECT_EQ(image.bits, c.bits);
  const bool tiled = c.tileRowCount * c.tileColumnCount > 1;
  EXPECT_EQ(image.tilesFlag, tiled);
  EXPECT_EQ(image.tileSet, tiled);  // as a one-tile product's document, no Tile_Set
  EXPECT_EQ(image.tileRowCount, c.tileRowCount);
  EXPECT_EQ(image.tileColumnCount, c.tileColumnCount);
  EXPECT_EQ(image.tileCount, c.tileRowCount * c.tileColumnCount);
  ASSERT_EQ(image.files.size(), static_cast<size_t>(c.tileRowCount * c.tileColumnCount));
  std::set<std::pair<int, int>> tiles;
  for (const DocumentImage::File& f : image.files) {
    tiles.insert({f.tileRow, f.tileColumn});
    char name[64];
    std::snprintf(name, sizeof name, "_R%dC%d.TIF", f.tileRow, f.tileColumn);
    EXPECT_EQ(f.href, "IMG_" + c.name + name);
    EXPECT_GT(f.rows, 0);
    EXPECT_GT(f.columns, 0);
  }
  EXPECT_EQ(tiles.size(), image.files.size());

  // The host program takes the tiles for the document's and misses none of what it names.
  const ProcessRun check = Host({"check", "--json", folder_.Path().string()});
  ASSERT_EQ(check.exitStatus, 0) << check.out << check.err;
  std::vector<nlohmann::json> scenes;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.value("kind", "") == "scene") scenes.push_back(j);
  }
  ASSERT_EQ(scenes.size(), 1u) << check.out;
  EXPECT_EQ(scenes[0]["path"], document_.string());
  EXPECT_EQ(scenes[0]["status"], "loaded");
  size_t tileFiles = 0;
  for (const nlohmann::json& file : scenes[0]["files"]) {
    EXPECT_TRUE(file["present"].get<bool>()) << file.dump();
    if (file["role"] == "tile") ++tileFiles;
  }
  EXPECT_EQ(tileFiles, image.files.size());
}

TEST_P(Delivery, TilesHaveTheSizesAndBitsTheDocumentSaysAndNoGeoreferencing) {
  const DocumentImage image = ReadDocumentImage(document_);
  for (const DocumentImage::File& f : image.files) {
    const fs::path path = folder_.Path() / f.href;
    const std::unique_ptr<GDALDataset, decltype(&GDALClose)> tile(
        GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY), &GDALClose);
    ASSERT_TRUE(tile) << path;
    EXPECT_STREQ(tile->GetDriver()->GetDescription(), "GTiff");
    EXPECT_EQ(tile->GetRasterYSize(), f.rows) << f.href;
    EXPECT_EQ(tile->GetRasterXSize(), f.columns) << f.href;
    EXPECT_EQ(tile->GetRasterCount(), 1);
    EXPECT_EQ(tile->GetRasterBand(1)->GetRasterDataType(), image.bits == 8 ? GDT_Byte : GDT_UInt16);
    double geotransform[6];
    EXPECT_NE(tile->GetGeoTransform(geotransform), CE_None) << f.href << " is georeferenced";
    EXPECT_EQ(tile->GetSpatialRef(), nullptr) << f.href;
    EXPECT_EQ(tile->GetGCPCount(), 0) << f.href;
  }
  // Nothing else of GDAL's beside them, and the whole delivery small.
  std::uintmax_t bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_.Path())) {
    EXPECT_NE(entry.path().extension(), ".xml") << entry.path();
    bytes += entry.file_size();
  }
  EXPECT_LT(bytes, 4u << 20);
  // GDAL's DIMAP driver makes one image of the tiles, of the document's size.
  const std::unique_ptr<GDALDataset, decltype(&GDALClose)> scene(
      GDALDataset::Open(document_.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY), &GDALClose);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->GetRasterYSize(), image.rows);
  EXPECT_EQ(scene->GetRasterXSize(), image.columns);
}

// Each mark's 5 x 5 square, of its own value, is centred on its listed pixel in its listed tile;
// no other pixel of any tile differs from the background.
TEST_P(Delivery, EveryMarkIsAtItsListedPixelInTheTileThatHoldsIt) {
  const DeliveryCase& c = GetParam();
  const DocumentImage image = ReadDocumentImage(document_);
  const std::vector<MarkRow> marks = ReadMarksCsv(folder_.Path() / (c.name + "_MARKS.csv"));
  std::set<int> values;
  for (const MarkRow& m : marks) values.insert(m.value);
  EXPECT_EQ(values.size(), marks.size()) << "two marks share a value";
  for (const DocumentImage::File& f : image.files) {
    const Raster tile = ReadRaster(folder_.Path() / f.href);
    std::map<unsigned, int> counts;
    for (unsigned v : tile.values) ++counts[v];
    const unsigned background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int inTile = 0;
    for (const MarkRow& m : marks) {
      // The document's ROW/COL is 1 at the centre of the first pixel of the scene.
      const int row = static_cast<int>(m.row) - 1 - f.firstRow, col = static_cast<int>(m.col) - 1 - f.firstColumn;
      const bool inside = row >= 0 && row < f.rows && col >= 0 && col < f.columns;
      EXPECT_EQ(inside, m.tileRow == f.tileRow && m.tileColumn == f.tileColumn) << "mark " << m.id;
      if (!inside) {
        EXPECT_EQ(counts.count(static_cast<unsigned>(m.value)), 0u) << "mark " << m.id << " in " << f.href;
        continue;
      }
      ++inTile;
      EXPECT_EQ(counts[static_cast<unsigned>(m.value)], 25) << "mark " << m.id;
      for (int r = row - 2; r <= row + 2; ++r)
        for (int k = col - 2; k <= col + 2; ++k) ASSERT_EQ(tile.At(r, k), static_cast<unsigned>(m.value)) << m.id;
    }
    EXPECT_EQ(inTile, 9) << f.href;
    EXPECT_EQ(counts[background], f.rows * f.columns - 25 * inTile) << f.href;
  }
  EXPECT_EQ(marks.size(), 9 * image.files.size());
}

// The host program, from the document alone, locates every mark's pixel on the ground point that
// the simulator's truth gives for it (the truth agreement of the samples).
TEST_P(Delivery, HostLocatesEveryMarkOnItsGroundPoint) {
  const std::vector<MarkRow> marks = ReadMarksCsv(folder_.Path() / (GetParam().name + "_MARKS.csv"));
  std::vector<std::vector<double>> points;
  points.reserve(marks.size());
  for (const MarkRow& m : marks) points.push_back({m.row, m.col, m.height});
  const ProcessRun run =
      Host({"locate", document_.string(), "--points", WritePoints(folder_.Path(), "marks.csv", points).string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::vector<double>> located = CsvNumbers(run.out);
  ASSERT_EQ(located.size(), marks.size());
  double worst = 0.0;
  for (size_t k = 0; k < marks.size(); ++k) {
    ASSERT_EQ(located[k].size(), 5u);
    const MarkRow& m = marks[k];
    worst = std::max(worst, Metres(located[k][3], located[k][4], located[k][2], m.lon, m.lat, m.height));
  }
  EXPECT_LT(worst, 1e-3);
  std::printf("%s: %zu marks located, worst %.1e m\n", GetParam().label.c_str(), marks.size(), worst);
}

INSTANTIATE_TEST_SUITE_P(Simulated, Delivery, testing::ValuesIn(DeliveryCases()),
                         [](const testing::TestParamInfo<DeliveryCase>& param) { return param.param.label; });

// A DEM in WGS84 lon/lat over the PHR sample's place: a tilted plane and a hill, heights above the
// ellipsoid.
fs::path WriteDem(const fs::path& folder, double lonWest, double latNorth) {
  fs::create_directories(folder);
  fs::path path = folder / "dem.tif";
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  constexpr int kSide = 400;
  constexpr double kCell = 0.00025;  // degrees, some 20 to 28 m
  const std::unique_ptr<GDALDataset, decltype(&GDALClose)> dem(
      driver->Create(path.c_str(), kSide, kSide, 1, GDT_Float32, nullptr), &GDALClose);
  double geotransform[6] = {lonWest, kCell, 0.0, latNorth, 0.0, -kCell};
  dem->SetGeoTransform(geotransform);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  dem->SetSpatialRef(&wgs84);
  std::vector<float> heights(static_cast<size_t>(kSide) * kSide);
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const double lon = lonWest + (i + 0.5) * kCell, lat = latNorth - (j + 0.5) * kCell;
      const double dx = (lon - 2.441) / 0.004, dy = (lat - 43.047) / 0.003;
      heights[static_cast<size_t>(j) * kSide + i] = static_cast<float>(
          120.0 + 4000.0 * (lon - 2.44) - 2500.0 * (lat - 43.05) + 350.0 * std::exp(-dx * dx - dy * dy));
    }
  EXPECT_EQ(dem->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, kSide, kSide, heights.data(), kSide, kSide, GDT_Float32, 0,
                                            0, nullptr),
            CE_None);
  return path;
}

// With --dem the marks stand on the DEM: the host program, intersecting the same DEM through its
// own reader, finds each mark's pixel on the mark's ground point.
TEST(DeliveryOnADem, HostLocatesEveryMarkOnTheDemWhereTheListSays) {
  GDALAllRegister();
  const TempFolder folder;
  const fs::path dem = WriteDem(folder.Path(), 2.40, 43.10);
  const fs::path out = folder.Path() / "delivery";
  const ProcessRun run = Simulate({"--sensor", "phr", "--rows", "2000", "--columns", "2000", "--tiles", "2x2", "--dem",
                                   dem.string(), "--out", out.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<MarkRow> marks = ReadMarksCsv(out / (simulator::SamplePhrConfig().name + "_MARKS.csv"));
  std::vector<std::vector<double>> points;
  std::set<long> metresOfHeight;
  for (const MarkRow& m : marks) {
    points.push_back({m.row, m.col});
    metresOfHeight.insert(std::lround(m.height));
  }
  EXPECT_GT(metresOfHeight.size(), 20u) << "the marks do not stand on the DEM's hill and slope";
  const ProcessRun located = Host({"locate", run.out.substr(0, run.out.size() - 1), "--dem", dem.string(), "--points",
                                   WritePoints(folder.Path(), "pixels.csv", points).string()});
  ASSERT_EQ(located.exitStatus, 0) << located.err;
  const std::vector<std::vector<double>> ground = CsvNumbers(located.out);
  ASSERT_EQ(ground.size(), marks.size());
  for (size_t k = 0; k < marks.size(); ++k) {
    ASSERT_EQ(ground[k].size(), 5u);
    EXPECT_NEAR(ground[k][2], marks[k].height, 1e-3) << "mark " << marks[k].id;
    EXPECT_LT(Metres(ground[k][3], ground[k][4], ground[k][2], marks[k].lon, marks[k].lat, marks[k].height), 2e-3)
        << "mark " << marks[k].id;
  }
}

// A DEM that cannot give the marks their ground stops the run, saying why, before anything is
// written: one beside the scene, one that is no raster, one whose heights are not ellipsoidal.
TEST(DeliveryOnADem, ADemThatCannotGiveTheGroundIsAnErrorThatSaysWhy) {
  GDALAllRegister();
  const TempFolder folder;
  const fs::path beside = WriteDem(folder.Path() / "beside", 3.40, 44.10);
  const fs::path geoid = WriteDem(folder.Path() / "geoid", 2.40, 43.10);
  {
    const std::unique_ptr<GDALDataset, decltype(&GDALClose)> dem(
        GDALDataset::Open(geoid.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE), &GDALClose);
    OGRSpatialReference compound;
    ASSERT_EQ(compound.SetFromUserInput("EPSG:4326+5773"), OGRERR_NONE);
    dem->SetSpatialRef(&compound);
  }
  const struct {
    fs::path dem;
    const char* says;
  } cases[] = {{beside, "does not cover the ground"},
               {folder.Path() / "none.tif", "does not open as a raster"},
               {geoid, "its heights must be above the ellipsoid"}};
  const fs::path out = folder.Path() / "delivery";
  for (const auto& c : cases) {
    const ProcessRun run = Simulate({"--sensor", "phr", "--rows", "2000", "--columns", "2000", "--tiles", "2x2",
                                     "--dem", c.dem.string(), "--out", out.string()});
    EXPECT_EQ(run.exitStatus, 1) << c.dem;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.dem;
  }
}

TEST(DeliveryOptions, SameOptionsGiveTheSameBytes) {
  const TempFolder folder;
  const std::vector<std::string> options{"--sensor", "pneo", "--rows", "900",     "--columns",       "700",
                                         "--tiles",  "2x1",  "--gcps", "--truth", "--attitude-bias", "5,-3,20"};
  for (const char* out : {"a", "b"}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--out", (folder.Path() / out).string()});
    ASSERT_EQ(Simulate(arguments).exitStatus, 0);
  }
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path() / "a")) {
    ++files;
    EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(folder.Path() / "b" / entry.path().filename())) << entry.path();
  }
  EXPECT_EQ(files, 7u);  // document, two tiles, marks, truth, RPC model, control points
}

TEST(DeliveryOptions, RefusedWithUsageStatusBeforeAnythingIsWritten) {
  const TempFolder folder;
  const std::vector<std::vector<std::string>> refused{
      {"--bits", "16"},                        // bits of no delivery
      {"--dem", "dem.tif"},                    // ground of no marks
      {"--tiles", "2"},                        // not ROWSxCOLUMNS
      {"--tiles", "2x"},                       //
      {"--tiles", "x2"},                       //
      {"--tiles", "2x2x2"},                    //
      {"--tiles", "0x2"},                      // no tile
      {"--tiles", "2x-1"},                     //
      {"--tiles", "200x1", "--rows", "2000"},  // tiles of 10 rows
      {"--tiles", "3x1", "--rows", "40"},      // the last tile of 12 rows
      {"--tiles", "3x3", "--bits", "8"},       // 81 marks, room for 64 values
      {"--tiles", "2x2", "--bits", "12"},      //
      {"--attitude-bias", "1,2"},              // not three angles
      {"--attitude-bias", "1,2,x"},            //
      {"--attitude-bias", "1,2,20000"},        // beyond 10 mrad
  };
  for (const std::vector<std::string>& options : refused) {
    std::vector<std::string> arguments{"--sensor", "phr", "--out", (folder.Path() / "out").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string shown;
    for (const std::string& o : options) shown += o + " ";
    EXPECT_EQ(Simulate(arguments).exitStatus, 2) << shown;
    EXPECT_FALSE(fs::exists(folder.Path() / "out")) << shown;
  }
}

}  // namespace
}  // namespace simulator_test
