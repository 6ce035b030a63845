// The user's orthorectification, end to end: a delivery simulated with image tiles holding marks at
// known ground points, its RPC written beside each tile by pleiades-host rpc, a tile other than R1C1
// orthorectified by GDAL's own gdalwarp -rpc (gdal-bin) at the scene's ground height or on a DEM,
// and every mark of that tile found in the ortho within one output pixel of its true ground position.
// With an attitude bias the marks miss by the bias until refine's correction goes into the RPC.
// Everything is written into temporary folders.
#include <gdal_priv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/dem_files.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The simulated scenes' ground heights (the simulator's defaults), metres above the ellipsoid.
constexpr double kGroundHeight = 150.0;  // PHR
constexpr double kPneoGroundHeight = 50.0;
// The image's background under the marks (16 bits), and what gdalwarp writes where no pixel of the
// tile lands.
constexpr int kBackground = 1000;
constexpr int kOutside = 0;

// A delivery of pleiades-simulate: a scene of 2000 x 2000 pixels (PHR unless told) cut into 2 x 2
// tiles of 1000 x 1000, each with 3 x 3 marks, named SCENE (DIM_SCENE.XML, IMG_SCENE_R<r>C<c>.TIF,
// SCENE_MARKS.csv, SCENE_GCP.txt with --gcps).
struct Delivery {
  TempFolder folder;
  fs::path document;
  std::vector<MarkRow> marks;

  explicit Delivery(const std::vector<std::string>& options, const std::string& sensor = "phr") {
    std::vector<std::string> arguments = {
        PLEIADES_SIMULATOR, "--sensor", sensor,   "--rows", "2000",  "--columns",           "2000",
        "--tiles",          "2x2",      "--name", "SCENE",  "--out", folder.Path().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessRun run = RunToEnd(arguments);
    if (run.exitStatus != 0) throw std::runtime_error("the simulator failed: " + run.err);
    document = folder.Path() / "DIM_SCENE.XML";
    marks = ReadMarksCsv(folder.Path() / "SCENE_MARKS.csv");
  }
  fs::path Tile(int row, int column) const {
    return folder.Path() / ("IMG_SCENE_R" + std::to_string(row) + "C" + std::to_string(column) + ".TIF");
  }
  fs::path Gcps() const { return folder.Path() / "SCENE_GCP.txt"; }
  // The marks of one tile.
  std::vector<MarkRow> MarksOf(int row, int column) const {
    std::vector<MarkRow> of;
    for (const MarkRow& mark : marks) {
      if (mark.tileRow == row && mark.tileColumn == column) of.push_back(mark);
    }
    return of;
  }
};

// A north-up ortho as GDAL wrote it: its coordinate system, geotransform and pixels.
struct Ortho {
  std::string system;  // WKT
  std::array<double, 6> transform{};
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // line by line
};

// How gdalwarp makes an ortho of a tile: the RPC transformer's options (-to), the output's
// coordinate system and its resolution (x, y, in its units).
struct Warp {
  std::vector<std::string> transformer;
  std::string system;
  double resolutionX, resolutionY;
};

// Lon/lat on WGS 84 into a coordinate system (anything SetFromUserInput takes, WKT too), east first.
class FromLonLat {
 public:
  explicit FromLonLat(const std::string& system) {
    OGRSpatialReference wgs84, target;
    wgs84.importFromEPSG(4326);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (target.SetFromUserInput(system.c_str()) != OGRERR_NONE) throw std::runtime_error("OGR does not know " + system);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    transform_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!transform_) throw std::runtime_error("no transformation from WGS 84 to " + system);
  }
  std::array<double, 2> operator()(double lon, double lat) const {
    if (!transform_->Transform(1, &lon, &lat)) throw std::runtime_error("OGR cannot transform a lon/lat");
    return {lon, lat};
  }

 private:
  std::unique_ptr<OGRCoordinateTransformation> transform_;
};

// gdalwarp -rpc of tile into output, nearest neighbour (the marks keep their values), over the
// extent (xmin, ymin, xmax, ymax in the output's system) when one is given, else over the tile;
// then the ortho read back with GDAL.
Ortho Orthorectify(const fs::path& tile, const fs::path& output, const Warp& warp,
                   const std::optional<std::array<double, 4>>& extent = std::nullopt) {
  std::vector<std::string> arguments = {"gdalwarp", "-q", "-overwrite", "-rpc"};
  for (const std::string& option : warp.transformer) {
    arguments.emplace_back("-to");
    arguments.push_back(option);
  }
  arguments.insert(arguments.end(),
                   {"-t_srs", warp.system, "-tr", FullPrecision(warp.resolutionX), FullPrecision(warp.resolutionY)});
  if (extent) {
    arguments.emplace_back("-te");
    for (const double bound : *extent) arguments.push_back(FullPrecision(bound));
  }
  arguments.insert(arguments.end(), {"-r", "near", tile.string(), output.string()});
  const ProcessRun run = RunToEnd(arguments);
  if (run.exitStatus != 0) throw std::runtime_error("gdalwarp failed: " + run.err);

  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  const std::unique_ptr<GDALDataset, decltype(&GDALClose)> dataset(
      GDALDataset::Open(output.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY), &GDALClose);
  if (!dataset) throw std::runtime_error("GDAL cannot open " + output.string());
  Ortho ortho;
  ortho.system = dataset->GetProjectionRef();
  if (dataset->GetGeoTransform(ortho.transform.data()) != CE_None) {
    throw std::runtime_error(output.string() + " has no geotransform");
  }
  ortho.width = dataset->GetRasterXSize();
  ortho.height = dataset->GetRasterYSize();
  ortho.pixels.resize(static_cast<size_t>(ortho.width) * static_cast<size_t>(ortho.height));
  if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, ortho.width, ortho.height, ortho.pixels.data(), ortho.width,
                                          ortho.height, GDT_UInt16, 0, 0) != CE_None) {
    throw std::runtime_error("GDAL cannot read " + output.string());
  }
  return ortho;
}

// Where the marks of a tile lie in an ortho of it, against their true ground positions.
struct Marks {
  std::vector<double> missPixels;  // each mark's, in output pixels (infinity when it is not found)
  std::set<int> strayValues;       // values in the ortho that are no mark of the tile, nor background
  double Worst() const {
    double worst = 0.0;
    for (const double miss : missPixels) worst = std::max(worst, miss);
    return worst;
  }
};

// Each mark (a square of 5 x 5 pixels of its own value) is the centre of the output pixels of its
// value, turned into the ortho's coordinates by its geotransform; its true lon/lat is turned into the
// same with OGR; the miss is their distance in output pixels.
Marks FindMarks(const Ortho& ortho, const std::vector<MarkRow>& marks) {
  struct Sum {
    double x = 0.0, y = 0.0;
    int pixels = 0;
  };
  std::map<int, Sum> sums;
  for (int line = 0; line < ortho.height; ++line) {
    for (int pixel = 0; pixel < ortho.width; ++pixel) {
      Sum& sum =
          sums[ortho.pixels[static_cast<size_t>(line) * static_cast<size_t>(ortho.width) + static_cast<size_t>(pixel)]];
      sum.x += pixel + 0.5;
      sum.y += line + 0.5;
      ++sum.pixels;
    }
  }
  const FromLonLat toOrtho(ortho.system);
  const std::array<double, 6>& t = ortho.transform;
  Marks found;
  std::set<int> values;
  for (const MarkRow& mark : marks) {
    values.insert(mark.value);
    const auto at = sums.find(mark.value);
    // A mark cut by the ortho's edge, or a stray pixel of its value, is not found.
    if (at == sums.end() || at->second.pixels < 9) {
      found.missPixels.push_back(INFINITY);
      continue;
    }
    const double x = at->second.x / at->second.pixels, y = at->second.y / at->second.pixels;
    const auto [trueX, trueY] = toOrtho(mark.lon, mark.lat);
    const double east = t[0] + x * t[1] + y * t[2], north = t[3] + x * t[4] + y * t[5];
    found.missPixels.push_back(std::hypot((east - trueX) / t[1], (north - trueY) / t[5]));
  }
  for (const auto& [value, sum] : sums) {
    if (value != kBackground && value != kOutside && !values.contains(value)) found.strayValues.insert(value);
  }
  return found;
}

// The same, finer: each mark's neighbourhood (12 x 12 output pixels of warp around its true position)
// warped alone at a fifth of warp's resolution. Out: the misses in warp's output pixels. A mark's
// centre on warp's own grid is rounded by up to half a pixel either way; here by a tenth, so that a
// slip of half an image pixel shows.
std::vector<double> FineMisses(const fs::path& tile, const fs::path& folder, const std::vector<MarkRow>& marks,
                               const Warp& warp) {
  constexpr double kFiner = 5.0;
  const Warp fine{warp.transformer, warp.system, warp.resolutionX / kFiner, warp.resolutionY / kFiner};
  const FromLonLat toOutput(warp.system);
  std::vector<double> misses;
  for (const MarkRow& mark : marks) {
    const auto [x, y] = toOutput(mark.lon, mark.lat);
    const std::array<double, 4> extent = {x - 6 * warp.resolutionX, y - 6 * warp.resolutionY, x + 6 * warp.resolutionX,
                                          y + 6 * warp.resolutionY};
    const Marks found = FindMarks(Orthorectify(tile, folder / "fine.tif", fine, extent), {mark});
    misses.push_back(found.missPixels.front() / kFiner);
  }
  return misses;
}

// At the ground's height, about the image's resolution (PHR: 0.49 m across, 0.50 m along the track
// here), in degrees at 43 N and in metres in its UTM zone (31 N); and PNEO's (0.31 m, 0.30 m) at
// 48 N in its zone (30 N).
const Warp kGeographic{{"RPC_HEIGHT=" + FullPrecision(kGroundHeight)}, "EPSG:4326", 6e-6, 4.5e-6};
const Warp kUtm{{"RPC_HEIGHT=" + FullPrecision(kGroundHeight)}, "EPSG:32631", 0.5, 0.5};
const Warp kPneoGeographic{{"RPC_HEIGHT=" + FullPrecision(kPneoGroundHeight)}, "EPSG:4326", 4e-6, 2.7e-6};
const Warp kPneoUtm{{"RPC_HEIGHT=" + FullPrecision(kPneoGroundHeight)}, "EPSG:32630", 0.3, 0.3};

HostRun Rpc(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"rpc"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunHost(all);
}

// Whether every mark lies within one output pixel (and within a quarter of one on the finer grid),
// and the ortho shows no mark of another tile.
void ExpectEveryMarkRight(const Marks& found, const std::vector<double>& fine, const std::string& name) {
  EXPECT_THAT(found.missPixels, testing::Each(testing::Le(1.0)));
  EXPECT_THAT(fine, testing::Each(testing::Le(0.25)));
  EXPECT_THAT(found.strayValues, testing::IsEmpty());
  testing::Test::RecordProperty(name, FullPrecision(found.Worst()));
  testing::Test::RecordProperty(name + "_fine", FullPrecision(*std::max_element(fine.begin(), fine.end())));
}

// On flat ground at the scene's height, tiles R1C2, R2C2 and R2C1, in lon/lat and in UTM, of a PHR
// scene and of a PNEO one (whose RPC numbers pixels from 0, not 1): every mark of the tile lands
// within one output pixel of its true ground position, and no mark of another tile shows.
TEST(Ortho, TilesAtTheGroundHeightPutEveryMarkWithinAPixel) {
  struct Case {
    int tileRow, tileColumn;
    const Warp& warp;
  };
  for (const auto& [sensor, cases] :
       {std::pair{"phr", std::vector<Case>{{1, 2, kGeographic}, {2, 2, kUtm}, {2, 1, kGeographic}}},
        std::pair{"pneo", std::vector<Case>{{1, 2, kPneoUtm}, {2, 2, kPneoGeographic}}}}) {
    const Delivery delivery({}, sensor);
    const HostRun rpc = Rpc({delivery.document.string()});
    ASSERT_EQ(rpc.exitStatus, 0) << rpc.err;
    for (const Case& c : cases) {
      const std::string name =
          std::string(sensor) + "_R" + std::to_string(c.tileRow) + "C" + std::to_string(c.tileColumn);
      SCOPED_TRACE(name + " in " + c.warp.system);
      const fs::path tile = delivery.Tile(c.tileRow, c.tileColumn);
      const std::vector<MarkRow> marks = delivery.MarksOf(c.tileRow, c.tileColumn);
      ASSERT_EQ(marks.size(), 9u);
      ExpectEveryMarkRight(FindMarks(Orthorectify(tile, delivery.folder.Path() / "ortho.tif", c.warp), marks),
                           FineMisses(tile, delivery.folder.Path(), marks, c.warp), name);
    }
  }
}

// A scene simulated on a DEM (a hill of 350 m over the ground height): gdalwarp with RPC_DEM on the
// same DEM puts every mark of R2C2 within one output pixel; at the scene's ground height instead they
// miss by tens of pixels, so the DEM is what places them.
TEST(Ortho, TileOnADemPutsEveryMarkWithinAPixel) {
  const TempFolder folder;
  const fs::path dem = WriteDem(folder.Path() / "dem.tif",
                                {"EPSG:4326",
                                 {2.42, 2e-4, 0.0, 43.07, 0.0, -2e-4},
                                 250,
                                 200,
                                 [](double lon, double lat) {
                                   const double east = (lon - 2.4436) / 0.006, north = (lat - 43.0497) / 0.004;
                                   return kGroundHeight + 350.0 * std::exp(-(east * east + north * north));
                                 },
                                 {}});
  const Delivery delivery({"--dem", dem.string()});
  const std::vector<MarkRow> marks = delivery.MarksOf(2, 2);
  ASSERT_EQ(marks.size(), 9u);
  double highest = 0.0;
  for (const MarkRow& mark : marks) highest = std::max(highest, mark.height - kGroundHeight);
  EXPECT_GT(highest, 200.0);  // the marks lie on the hill
  const HostRun rpc = Rpc({delivery.document.string()});
  ASSERT_EQ(rpc.exitStatus, 0) << rpc.err;

  const Warp onDem{{"RPC_DEM=" + dem.string()}, kUtm.system, kUtm.resolutionX, kUtm.resolutionY};
  ExpectEveryMarkRight(FindMarks(Orthorectify(delivery.Tile(2, 2), folder.Path() / "ortho.tif", onDem), marks),
                       FineMisses(delivery.Tile(2, 2), folder.Path(), marks, onDem), "R2C2");
  const Marks flat = FindMarks(Orthorectify(delivery.Tile(2, 2), folder.Path() / "flat.tif", kUtm), marks);
  EXPECT_GT(flat.Worst(), 20.0);
  RecordProperty("R2C2_at_the_ground_height", FullPrecision(flat.Worst()));
}

// A scene whose satellite's attitude was 8, 6, 4 microradians off what its document says (some 7 m on
// the ground, 14 pixels): the RPC of the document's model puts the marks of R1C2 where the document
// says, some 14 pixels from where they lie; refined on the scene's exact control points (geocentric,
// as delivered), the RPC written with the refinement puts them within one output pixel.
TEST(Ortho, RefinementPutsTheMarksOfABiasedSceneRight) {
  const Delivery delivery({"--attitude-bias", "8,6,4", "--gcps"});
  const fs::path tile = delivery.Tile(1, 2), ortho = delivery.folder.Path() / "ortho.tif";
  const std::vector<MarkRow> marks = delivery.MarksOf(1, 2);
  ASSERT_EQ(marks.size(), 9u);

  ASSERT_EQ(Rpc({delivery.document.string()}).exitStatus, 0);
  const Marks unrefined = FindMarks(Orthorectify(tile, ortho, kGeographic), marks);
  EXPECT_THAT(unrefined.missPixels, testing::Each(testing::Gt(10.0)));
  RecordProperty("unrefined", FullPrecision(unrefined.Worst()));

  const fs::path refinement = delivery.folder.Path() / "refinement.json";
  const HostRun refine = RunHost({"refine", delivery.document.string(), "--gcps", delivery.Gcps().string(), "--gcp-crs",
                                  "EPSG:4978", "--output", refinement.string()});
  ASSERT_EQ(refine.exitStatus, 0) << refine.err;
  const HostRun rpc = Rpc({delivery.document.string(), "--refinement", refinement.string()});
  ASSERT_EQ(rpc.exitStatus, 0) << rpc.err;
  ExpectEveryMarkRight(FindMarks(Orthorectify(tile, ortho, kGeographic), marks),
                       FineMisses(tile, delivery.folder.Path(), marks, kGeographic), "refined");
}

}  // namespace
