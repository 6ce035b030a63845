// The RPC fitted to a record's sensor model (host/rpc/model_rpc.h) and the files it is written to
// (host/rpc/rpc_formats.h): the fit meets 0.01 pixel on its check grid over the image and the height
// range, on the samples and on the real PHR documents; it gives the simulator's truth back; an image
// correction is carried into it exactly; each format's numbering goes there and back; and the
// DIMAP document read back by our reader (the DIMAP library and GDAL's transformer, host/rpc
// RpcModel) answers as the model does.
#include "host/rpc/model_rpc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dimap/rpc_document.h"
#include "host/geometry/image_correction.h"
#include "host/program/scene_geometry.h"
#include "host/rpc/pixel_numbering.h"
#include "host/rpc/rpc_formats.h"
#include "host/rpc/rpc_model.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGoalPixels = 0.01;

// A scene's record and model, loaded once per document for the whole program.
struct SceneModel {
  geometry::SensorModel model;
  int pixelOrigin = 1;
};

const SceneModel& ModelOf(const fs::path& document) {
  static std::map<fs::path, SceneModel> loaded;
  auto found = loaded.find(document);
  if (found == loaded.end()) {
    // As the commands make it: refracted where the document says its products were (the PNEO sample).
    const LoadedScene scene = LoadScene(document);
    found = loaded
                .emplace(document, SceneModel{MakeSceneGeometry(scene.road, DeliveryFile::OnDisk(document)).model,
                                              scene.Tree().rasterCS->pixelOrigin})
                .first;
  }
  return found->second;
}

std::vector<fs::path> Scenes() {
  std::vector<fs::path> scenes = {SampleDocument("phr"), SampleDocument("pneo")};
  for (const fs::path& document : RealDocuments("phr")) scenes.push_back(document);
  return scenes;
}

std::string Name(const testing::TestParamInfo<fs::path>& info) {
  std::string name;
  for (const char c : info.param.stem().string()) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class FittedRpc : public testing::TestWithParam<fs::path> {};

// Over every height the real scenes' default ranges reach (their located heights, 1000 m either
// side, lie within -1000 .. 5500 m), the worst residual of the check grid is at most 0.01 pixel. The
// figures go to the test's output and its XML report.
TEST_P(FittedRpc, MeetsTheGoalOnItsCheckGrid) {
  SKIP_WITHOUT_REAL_DOCUMENT(GetParam());
  const SceneModel& scene = ModelOf(GetParam());
  const rpc::ModelRpc fit = rpc::FitModelRpc(scene.model, {-1000.0, 5500.0, {}});
  EXPECT_EQ(fit.fit.points, rpc::kFitSide * rpc::kFitSide * rpc::kFitHeights);
  EXPECT_EQ(fit.check.points, (rpc::kFitSide - 1) * (rpc::kFitSide - 1) * (rpc::kFitHeights - 1));
  EXPECT_LE(fit.check.worstPixels, kGoalPixels);
  EXPECT_LE(fit.fit.worstPixels, kGoalPixels);  // the image's edges and corners at the extreme heights
  EXPECT_LE(fit.check.worstLine, fit.check.worstPixels);
  EXPECT_LE(fit.check.rmsPixels, fit.check.worstPixels);
  // The image-to-ground functions to the same share of a pixel on the ground.
  EXPECT_LE(fit.check.worstMetres, kGoalPixels * std::max(fit.metresPerRow, fit.metresPerCol));
  EXPECT_GT(fit.metresPerRow, 0.2);
  EXPECT_LT(fit.metresPerRow, 2.0);
  for (const rpc::RationalFunction* f : {&fit.rpc.line, &fit.rpc.sample, &fit.rpc.lon, &fit.rpc.lat}) {
    EXPECT_GE(rpc::LeastDenominatorInBox(*f), rpc::kLeastDenominator);
  }
  std::ostringstream figures;
  figures << GetParam().filename().string() << ": check grid worst " << fit.check.worstPixels << " pixel (line "
          << fit.check.worstLine << ", sample " << fit.check.worstSample << "), rms " << fit.check.rmsPixels
          << "; fit grid worst " << fit.fit.worstPixels << "; image to ground worst " << fit.check.worstMetres
          << " m; conditions " << fit.fits.line.condition << ", " << fit.fits.sample.condition << ", "
          << fit.fits.lon.condition << ", " << fit.fits.lat.condition << "; damped "
          << (fit.fits.line.damping > 0) + (fit.fits.sample.damping > 0) + (fit.fits.lon.damping > 0) +
                 (fit.fits.lat.damping > 0)
          << " of 4";
  RecordProperty("figures", figures.str());
  std::printf("%s\n", figures.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenes, FittedRpc, testing::ValuesIn(Scenes()), Name);

// The samples' truth (the simulator's exact ground points, 11 x 11 pixels at three heights) comes
// back through the RPC fitted to the record: the record's model is within 1e-4 pixel of the truth,
// the fit within 1e-5 of the model.
TEST(FittedRpc, GivesTheSimulatorsTruthBack) {
  for (const char* sensor : {"phr", "pneo"}) {
    const SceneModel& scene = ModelOf(SampleDocument(sensor));
    const rpc::ModelRpc fit = rpc::FitModelRpc(scene.model, {-1000.0, 3000.0, {}});
    const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth(sensor));
    ASSERT_EQ(truth.size(), 363u);
    double worst = 0.0;
    for (const TruthRow& p : truth) {
      const auto [line, sample] = rpc::GroundToImage(fit.rpc, p.lon, p.lat, p.height);
      worst =
          std::max({worst, std::fabs(line + scene.pixelOrigin - p.row), std::fabs(sample + scene.pixelOrigin - p.col)});
    }
    EXPECT_LT(worst, 2e-4) << sensor;
  }
}

// Fitted undamped, the PNEO sample's RPC puts poles (denominators below 0) inside its normalised
// box, beside the footprint where gdalwarp still evaluates it, and misses its check grid by 0.009
// pixel; the damping keeps every denominator at 0.5 or more there and fits to 1e-5.
TEST(FittedRpc, ItsDampingKeepsPolesOutOfItsBox) {
  const SceneModel& scene = ModelOf(SampleDocument("pneo"));
  rpc::ModelRpcRequest request{-950.0, 1050.0, {}};
  const rpc::ModelRpc damped = rpc::FitModelRpc(scene.model, request);
  request.damping = rpc::Damping::kNone;
  const rpc::ModelRpc undamped = rpc::FitModelRpc(scene.model, request);
  double leastUndamped = INFINITY;
  for (const rpc::RationalFunction* f :
       {&undamped.rpc.line, &undamped.rpc.sample, &undamped.rpc.lon, &undamped.rpc.lat})
    leastUndamped = std::min(leastUndamped, rpc::LeastDenominatorInBox(*f));
  EXPECT_LT(leastUndamped, 0.0);
  for (const rpc::RationalFunction* f : {&damped.rpc.line, &damped.rpc.sample, &damped.rpc.lon, &damped.rpc.lat})
    EXPECT_GE(rpc::LeastDenominatorInBox(*f), rpc::kLeastDenominator);
  EXPECT_GT(damped.fits.line.damping, 0.0);
  EXPECT_LE(damped.check.worstPixels, 2e-5);
  EXPECT_LT(damped.check.worstPixels, undamped.check.worstPixels);
}

// A correction that folds the image is refused before anything is fitted.
TEST(FittedRpc, RefusesACorrectionThatFoldsTheImage) {
  const SceneModel& scene = ModelOf(SampleDocument("phr"));
  const geometry::ImageCorrection folding{0.0, -1.0, 0.0, 0.0, 0.0, 0.0};  // every row onto row 0
  EXPECT_THROW(rpc::FitModelRpc(scene.model, {0.0, 100.0, folding}), geometry::GeometryError);
}

// Fitted with a correction, the RPC answers as the corrected model does (ground to image: the
// model's pixel carried by Apply; image to ground: the model's ground point of Invert), to the
// fit's own accuracy, and not as the model does alone.
TEST(FittedRpc, CarriesAnImageCorrection) {
  const SceneModel& scene = ModelOf(SampleDocument("phr"));
  const geometry::ImageCorrection correction{2.5, 1e-4, -2e-5, -1.25, 3e-5, -1e-4};
  const rpc::ModelRpc refined = rpc::FitModelRpc(scene.model, {-500.0, 1500.0, correction});
  const rpc::ModelRpc plain = rpc::FitModelRpc(scene.model, {-500.0, 1500.0, {}});
  EXPECT_LE(refined.check.worstPixels, 1e-5);
  double worstApart = 0.0;
  for (const double height : {-300.0, 150.0, 1200.0}) {
    for (const auto& [row, col] : std::vector<std::array<double, 2>>{{10, 20}, {6000.5, 5000.25}, {11900, 9900}}) {
      const geometry::GroundLocation ground = geometry::ImageToGround(scene.model, row, col, height);
      const auto [line, sample] = rpc::GroundToImage(refined.rpc, ground.lon, ground.lat, height);
      const geometry::ImagePoint corrected = correction.Apply({row, col});
      EXPECT_NEAR(line, corrected.row, 1e-5);
      EXPECT_NEAR(sample, corrected.col, 1e-5);
      const auto [lon, lat] = rpc::ImageToGround(refined.rpc, corrected.row, corrected.col, height);
      EXPECT_NEAR(lon, ground.lon, 1e-9);
      EXPECT_NEAR(lat, ground.lat, 1e-9);
      const auto [plainLine, plainSample] = rpc::GroundToImage(plain.rpc, ground.lon, ground.lat, height);
      worstApart = std::max(worstApart, std::hypot(line - plainLine, sample - plainSample));
    }
  }
  EXPECT_GT(worstApart, 2.0);  // the correction's shift is some 2.8 pixels
}

// Each numbering's numbers of a point, and back: the constants of pixel_numbering.h applied in both
// directions, for a whole-scene image and for tile R1C2 of a 2013 scene (32,000 columns in).
TEST(PixelNumbering, EachNumberingGoesThereAndBack) {
  const rpc::FileOrigin scene{}, r1c2{0.0, 32000.0};
  // The record's centre of the first pixel: GDAL's pixel 0.5 of the whole image, its RPC's 0.
  EXPECT_EQ(rpc::GdalPixelRow(0.0, scene), 0.5);
  EXPECT_EQ(rpc::GdalRpcCol(0.0, scene), 0.0);
  // Of tile R1C2, the scene's column 32000 is the tile's first: pixel 0.5, RPC 0.
  EXPECT_EQ(rpc::GdalPixelCol(32000.0, r1c2), 0.5);
  EXPECT_EQ(rpc::GdalRpcCol(32000.0, r1c2), 0.0);
  EXPECT_EQ(rpc::GdalPixelRow(0.0, r1c2), 0.5);
  // A PHR RPC counts like ROW/COL (1 at the first centre), a PNEO RPC from 0.
  EXPECT_EQ(rpc::ProfileRpcNumber(0.0, rpc::kPhrNumbering), 1.0);
  EXPECT_EQ(rpc::ProfileRpcNumber(0.0, rpc::kPneoNumbering), 0.0);
  EXPECT_EQ(rpc::NumberingOf("PHR_SENSOR").profile, "PHR_SENSOR");
  EXPECT_THROW(rpc::NumberingOf("SPOT_SENSOR"), std::runtime_error);
  for (const double record : {-0.5, 0.0, 1234.25, 39999.5}) {
    for (const rpc::FileOrigin& file : {scene, r1c2}) {
      EXPECT_EQ(rpc::RecordRowOfGdalPixel(rpc::GdalPixelRow(record, file), file), record);
      EXPECT_EQ(rpc::RecordColOfGdalPixel(rpc::GdalPixelCol(record, file), file), record);
      EXPECT_EQ(rpc::GdalPixelCol(record, file) - rpc::GdalRpcCol(record, file), rpc::kTransformerMinusRpc);
    }
    for (const rpc::ProfileNumbering* numbering : {&rpc::kPhrNumbering, &rpc::kPneoNumbering}) {
      EXPECT_EQ(rpc::RecordOfProfileRpcNumber(rpc::ProfileRpcNumber(record, *numbering), *numbering), record);
      // The document's ROW/COL from the profile's RPC number, as host/rpc RpcModel reads it.
      EXPECT_EQ(rpc::ProfileRpcNumber(record, *numbering) - numbering->rpcMinusDocument,
                record + rpc::kDocumentMinusRecord);
    }
  }
}

// "NAME: value" lines of GDAL's RPC text, by name.
std::map<std::string, std::string> TextLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    const size_t colon = line.find(": ");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return lines;
}

// The text of a tile differs from the whole image's by its offsets alone, by the tile's place; every
// value reads back as the fit's double.
TEST(RpcFormats, GdalTextShiftsOnlyTheOffsetsByItsTilesPlace) {
  const rpc::ModelRpc fit = rpc::FitModelRpc(ModelOf(SampleDocument("phr")).model, {-500.0, 1500.0, {}});
  const std::map<std::string, std::string> whole = TextLines(rpc::GdalRpcText(fit, {}));
  const std::map<std::string, std::string> tile = TextLines(rpc::GdalRpcText(fit, {100.0, 32000.0}));
  ASSERT_EQ(whole.size(), 2u + 10u + 80u);
  ASSERT_EQ(tile.size(), whole.size());
  for (const auto& [name, value] : whole) {
    if (name == "LINE_OFF" || name == "SAMP_OFF") continue;
    EXPECT_EQ(tile.at(name), value) << name;
  }
  EXPECT_EQ(std::stod(whole.at("LINE_OFF")), fit.rpc.lineOff);
  EXPECT_EQ(std::stod(whole.at("SAMP_OFF")), fit.rpc.sampOff);
  EXPECT_EQ(std::stod(tile.at("LINE_OFF")), fit.rpc.lineOff - 100.0);
  EXPECT_EQ(std::stod(tile.at("SAMP_OFF")), fit.rpc.sampOff - 32000.0);
  EXPECT_EQ(std::stod(whole.at("LINE_NUM_COEFF_2")), fit.rpc.line.num[1]);
  EXPECT_EQ(std::stod(whole.at("SAMP_DEN_COEFF_1")), 1.0);
  const rpc::FitErrors errors = rpc::ErrorsOf(fit);
  EXPECT_EQ(std::stod(whole.at("ERR_BIAS")), errors.bias);
  EXPECT_EQ(std::stod(whole.at("ERR_RAND")), errors.random);
  // The fit's own error on the check grid: well below a millimetre on the samples.
  EXPECT_LT(errors.bias + errors.random, 1e-6);
  EXPECT_GT(errors.random, 0.0);
  EXPECT_EQ(rpc::GdalRpcFileOf("/d/IMG_X_R1C2.TIF"), fs::path("/d/IMG_X_R1C2_RPC.TXT"));
  EXPECT_EQ(rpc::GdalRpcFileOf("scene.tif"), fs::path("scene_RPC.TXT"));
}

// The DIMAP document of each sample's fit, read back by the DIMAP library and evaluated by GDAL's
// transformer in the document's ROW/COL (host/rpc RpcModel), answers as the model does, both ways;
// its validity domain's first row and column are its profile's number of the first pixel's centre.
TEST(RpcFormats, DimapDocumentReadBackByOurReaderAnswersAsTheModel) {
  for (const char* sensor : {"phr", "pneo"}) {
    const SceneModel& scene = ModelOf(SampleDocument(sensor));
    const rpc::ModelRpc fit = rpc::FitModelRpc(scene.model, {-500.0, 1500.0, {}});
    const rpc::ProfileNumbering& numbering = std::string(sensor) == "phr" ? rpc::kPhrNumbering : rpc::kPneoNumbering;
    const TempFolder folder;
    const std::string bytes = rpc::DimapRpcDocument(fit, numbering, "a test");
    const fs::path document = folder.Write("RPC_FITTED.XML", bytes);
    const zkdimap::RpcCoefficients read = zkdimap::ReadRpcDocument(bytes, document.string());
    EXPECT_EQ(read.profile, numbering.profile);
    EXPECT_EQ(read.firstRow, rpc::ProfileRpcNumber(0.0, numbering));
    EXPECT_EQ(read.firstCol, rpc::ProfileRpcNumber(0.0, numbering));
    EXPECT_EQ(read.lastRow, rpc::ProfileRpcNumber(scene.model.rows - 1.0, numbering));
    EXPECT_EQ(read.lineOff, fit.rpc.lineOff + numbering.RpcMinusRecord());
    EXPECT_EQ(read.sampNum, fit.rpc.sample.num);
    const rpc::RpcModel model = rpc::RpcModel::Read(ReadBytes(document), document);
    for (const double height : {-400.0, 700.0}) {
      for (const auto& [row, col] : std::vector<std::array<double, 2>>{{0, 0}, {3000.5, 7000.25}, {11999, 9999}}) {
        const geometry::GroundLocation ground = geometry::ImageToGround(scene.model, row, col, height);
        const rpc::RpcImagePoint image = model.GroundToImage(ground.lon, ground.lat, height);
        EXPECT_NEAR(image.row, row + scene.pixelOrigin, 1e-4) << sensor;
        EXPECT_NEAR(image.col, col + scene.pixelOrigin, 1e-4) << sensor;
        const auto [lon, lat] = model.ImageToGround(row + scene.pixelOrigin, col + scene.pixelOrigin, height);
        EXPECT_NEAR(lon, ground.lon, 1e-9) << sensor;
        EXPECT_NEAR(lat, ground.lat, 1e-9) << sensor;
      }
    }
  }
  const rpc::ModelRpc fit = rpc::FitModelRpc(ModelOf(SampleDocument("phr")).model, {-500.0, 1500.0, {}});
  EXPECT_THROW(rpc::DimapRpcDocument(fit, rpc::kPhrNumbering, "no -- in a comment"), std::invalid_argument);
}

TEST(FittedRpc, RefusesHeightsThatAreNoRange) {
  const SceneModel& scene = ModelOf(SampleDocument("phr"));
  EXPECT_THROW(rpc::FitModelRpc(scene.model, {100.0, 100.0, {}}), std::invalid_argument);
  EXPECT_THROW(rpc::FitModelRpc(scene.model, {100.0, -100.0, {}}), std::invalid_argument);
  EXPECT_THROW(rpc::FitModelRpc(scene.model, {NAN, 100.0, {}}), std::invalid_argument);
}

}  // namespace
