// pleiades-host rpc, run as a user runs it, and its files read by GDAL's own programs (gdal-bin):
// gdaltransform -rpc on a tile other than R1C1, and on a whole-scene image, with the exported RPC
// text file beside it agrees with locate within 0.01 pixel; gdalinfo shows the file as the tile's RPC
// metadata; the DIMAP export read back by GDAL's DIMAP reader (beside a tile) and by ours (check
// --geometry) answers as locate does; the JSON holds what it says; files are replaced whole, never
// through a link, never a file the document names, never inside an archive. Every file is written
// into a temporary copy of a delivery, never beside the real documents.
#include <gdal_priv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "host/rpc/rpc_fit.h"
#include "tests/host/archive_writer.h"
#include "tests/host/host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr double kGoalPixels = 0.01;
constexpr char k2013[] = "PHR1A_P_201303310839568_SEN_620285101-001";

// A tiny GeoTIFF (its pixels do not matter to an RPC) made with GDAL.
void MakeImage(const fs::path& file) {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  ASSERT_NE(driver, nullptr);
  GDALDataset* dataset = driver->Create(file.c_str(), 8, 8, 1, GDT_Byte, nullptr);
  ASSERT_NE(dataset, nullptr) << file;
  GDALClose(GDALDataset::ToHandle(dataset));
}

// A temporary copy of the real 2013 PHR delivery: its document under the name a delivery gives it,
// and its two tiles, R1C1 and R1C2 (32,000 columns in), as tiny GeoTIFFs.
struct Delivery2013 {
  TempFolder folder;
  fs::path document, r1c1, r1c2;
  Delivery2013() {
    document = folder.Copy(RealDocument("phr", std::string("285_DIM_") + k2013 + ".XML"),
                           std::string("DIM_") + k2013 + ".XML");
    r1c1 = folder.Path() / (std::string("IMG_") + k2013 + "_R1C1.TIF");
    r1c2 = folder.Path() / (std::string("IMG_") + k2013 + "_R1C2.TIF");
    MakeImage(r1c1);
    MakeImage(r1c2);
  }
};

// A temporary copy of a sample, its placeholder image a GeoTIFF: the image and the document.
struct SampleCopy {
  TempFolder folder;
  fs::path image, document;
  explicit SampleCopy(const char* sensor) {
    for (const fs::directory_entry& entry : fs::directory_iterator(SampleDocument(sensor).parent_path())) {
      folder.Copy(entry.path(), entry.path().filename().string());
    }
    image = folder.Path() / SampleImage(sensor).filename();
    document = folder.Path() / SampleDocument(sensor).filename();
    fs::remove(image);
    MakeImage(image);
  }
};

// An image point of the scene in the document's ROW/COL, a height, and its ground point by locate.
struct Located {
  double row, col, height, lon, lat;
};

std::vector<Located> Locate(const fs::path& scene, const std::vector<std::array<double, 3>>& points) {
  const TempFolder folder;
  std::string list;
  for (const auto& [row, col, height] : points) {
    list += std::to_string(row) + "," + std::to_string(col) + "," + std::to_string(height) + "\n";
  }
  const HostRun run = RunHost({"locate", scene.string(), "--points", folder.Write("points.csv", list).string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<Located> located;
  for (const std::string& line : OutputLines(run.out)) {
    const std::vector<double> v = FieldNumbers(line, ',');
    EXPECT_EQ(v.size(), 5u) << line;
    if (v.size() == 5) located.push_back({v[0], v[1], v[2], v[3], v[4]});
  }
  EXPECT_EQ(located.size(), points.size());
  return located;
}

// gdaltransform -rpc on image, of one "x y z" line per point; inverse: ground (lon lat height) to
// pixel/line. Each output line's three numbers.
std::vector<std::vector<double>> GdalTransform(const fs::path& image, const std::vector<std::array<double, 3>>& in,
                                               bool inverse, const std::vector<std::string>& options = {}) {
  const TempFolder folder;
  std::string text;
  char line[128];
  for (const auto& [x, y, z] : in) {
    std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", x, y, z);
    text += line;
  }
  const fs::path points = folder.Write("in.txt", text);
  std::string command = "exec gdaltransform -rpc";
  if (inverse) command += " -i";
  for (const std::string& option : options) command += " -to " + option;
  command += " \"$0\" < \"$1\"";
  const ProcessRun run = RunToEnd({"/bin/sh", "-c", command, image.string(), points.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::vector<double>> out;
  for (const std::string& l : OutputLines(run.out)) out.push_back(FieldNumbers(l, ' '));
  EXPECT_EQ(out.size(), in.size()) << run.out << run.err;
  return out;
}

// The scene's ROW/COL points of a file of it (first row and col of its first pixel in the scene,
// its rows and cols), at three heights.
std::vector<std::array<double, 3>> PointsOf(double firstRow, double firstCol, double rows, double cols) {
  std::vector<std::array<double, 3>> points;
  for (const double height : {-400.0, 300.0, 1500.0}) {
    for (const double r : {0.0, 0.37, 1.0}) {
      for (const double c : {0.0, 0.61, 1.0}) {
        points.push_back({firstRow + 1.0 + r * (rows - 1.0), firstCol + 1.0 + c * (cols - 1.0), height});
      }
    }
  }
  return points;
}

// GDAL's pixel/line of each located point, on image, from its ground point: the file's own
// numbering (0.5 at the centre of its first pixel) is the scene's ROW/COL less the file's first
// row and col and 0.5. Out: the worst difference from that, in pixels.
double WorstAgainstLocate(const fs::path& image, const std::vector<Located>& located, double firstRow,
                          double firstCol) {
  std::vector<std::array<double, 3>> ground;
  ground.reserve(located.size());
  for (const Located& p : located) ground.push_back({p.lon, p.lat, p.height});
  const std::vector<std::vector<double>> pixels = GdalTransform(image, ground, true);
  double worst = 0.0;
  for (size_t k = 0; k < located.size() && k < pixels.size(); ++k) {
    const double expectedPixel = located[k].col - firstCol - 0.5, expectedLine = located[k].row - firstRow - 0.5;
    worst = std::max(worst, std::hypot(pixels[k][0] - expectedPixel, pixels[k][1] - expectedLine));
  }
  return worst;
}

TEST(HostRpc, GdalFilesOfTilesAgreeWithLocateAndR1C2IsShifted) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  const HostRun run = RunHost({"rpc", delivery.document.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("_R1C2_RPC.TXT: tile R1C2, its first pixel at ROW 1, COL 32001 of the scene"));
  for (const auto& [tile, firstCol, cols] : std::vector<std::tuple<fs::path, double, double>>{
           {delivery.r1c1, 0.0, 32000.0}, {delivery.r1c2, 32000.0, 8000.0}}) {
    ASSERT_TRUE(fs::is_regular_file(fs::path(tile).replace_extension().string() + "_RPC.TXT")) << tile;
    const std::vector<Located> located = Locate(delivery.document, PointsOf(0.0, firstCol, 15872.0, cols));
    const double worst = WorstAgainstLocate(tile, located, 0.0, firstCol);
    EXPECT_LE(worst, kGoalPixels) << tile;
    RecordProperty(tile.filename().string(), std::to_string(worst));
    // Image to ground the same way: gdaltransform's lon/lat of the tile's own pixel/line.
    std::vector<std::array<double, 3>> image;
    image.reserve(located.size());
    for (const Located& p : located) image.push_back({p.col - firstCol - 0.5, p.row - 0.5, p.height});
    const std::vector<std::vector<double>> ground =
        GdalTransform(tile, image, false, {"RPC_PIXEL_ERROR_THRESHOLD=0.0001"});
    for (size_t k = 0; k < located.size() && k < ground.size(); ++k) {
      // 0.01 pixel is some 5 mm here: 5e-8 degree.
      EXPECT_NEAR(ground[k][0], located[k].lon, 5e-8) << tile << " point " << k;
      EXPECT_NEAR(ground[k][1], located[k].lat, 5e-8) << tile << " point " << k;
    }
  }
}

TEST(HostRpc, GdalFileOfAWholeSceneImageAgreesWithLocate) {
  for (const char* sensor : {"phr", "pneo"}) {
    const SampleCopy sample(sensor);
    const HostRun run = RunHost({"rpc", sample.image.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const fs::path text = fs::path(sample.image).replace_extension().string() + "_RPC.TXT";
    ASSERT_TRUE(fs::is_regular_file(text)) << run.err;
    const double rows = std::string(sensor) == "phr" ? 12000 : 14000,
                 cols = std::string(sensor) == "phr" ? 10000 : 12000;
    const double worst = WorstAgainstLocate(sample.image, Locate(sample.image, PointsOf(0, 0, rows, cols)), 0.0, 0.0);
    EXPECT_LE(worst, kGoalPixels) << sensor;
  }
}

std::map<std::string, std::string> GdalInfoRpc(const fs::path& image, std::string* files) {
  const ProcessRun run = RunToEnd({"gdalinfo", image.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::map<std::string, std::string> rpc;
  bool inRpc = false;
  for (const std::string& line : OutputLines(run.out)) {
    if (line.starts_with("Files:") || line.starts_with("       ")) *files += line + "\n";
    if (line == "RPC Metadata:") {
      inRpc = true;
      continue;
    }
    if (inRpc && !line.starts_with("  ")) inRpc = false;
    const size_t equals = line.find('=');
    if (inRpc && equals != std::string::npos) rpc[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return rpc;
}

// gdalinfo of each tile names the tile's own file and shows it as the tile's RPC metadata; the tile's
// offsets are the scene's less its place, and the DIMAP document is no longer among its files.
TEST(HostRpc, GdalinfoShowsEachTilesFileAsItsRpcMetadata) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  ASSERT_EQ(RunHost({"rpc", delivery.r1c2.string()}).exitStatus, 0);
  std::string files1, files2;
  const auto first = GdalInfoRpc(delivery.r1c1, &files1);
  const auto second = GdalInfoRpc(delivery.r1c2, &files2);
  EXPECT_THAT(files2, HasSubstr("_R1C2_RPC.TXT"));
  EXPECT_THAT(files2, testing::Not(HasSubstr("DIM_")));
  ASSERT_TRUE(first.contains("SAMP_OFF") && second.contains("SAMP_OFF"));
  EXPECT_DOUBLE_EQ(std::stod(first.at("SAMP_OFF")) - std::stod(second.at("SAMP_OFF")), 32000.0);
  EXPECT_EQ(first.at("LINE_OFF"), second.at("LINE_OFF"));
  EXPECT_EQ(first.at("LINE_NUM_COEFF"), second.at("LINE_NUM_COEFF"));
  EXPECT_TRUE(second.contains("ERR_BIAS") && second.contains("ERR_RAND"));
}

// The line "RPC model NAME: ... worst W pixel" of check --geometry: W.
double CheckedRpcWorst(const std::string& out) {
  const size_t at = out.find("RPC model ");
  const size_t worst = out.find("worst ", at);
  if (at == std::string::npos || worst == std::string::npos) return INFINITY;
  return std::stod(out.substr(worst + 6));
}

// The DIMAP export, put in place of the delivery's RPC model (as a user would, by hand: the program
// never replaces a file the document names), is read back by GDAL's DIMAP reader for tile R1C2 (GDAL
// shifting it by the tile's place) and by ours (check --geometry compares the record with it).
TEST(HostRpc, DimapDocumentIsReadBackByGdalsReaderAndByOurs) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  const TempFolder elsewhere;
  const HostRun refused =
      RunHost({"rpc", delivery.document.string(), "--format", "dimap", "--output", delivery.folder.Path().string()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_THAT(refused.err, HasSubstr("the document names it (its RPC model)"));
  const HostRun run =
      RunHost({"rpc", delivery.document.string(), "--format", "dimap", "--output", elsewhere.Path().string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const fs::path written = elsewhere.Path() / (std::string("RPC_") + k2013 + ".XML");
  ASSERT_TRUE(fs::is_regular_file(written)) << run.err;
  fs::copy_file(written, delivery.folder.Path() / written.filename());

  std::string files;
  const auto metadata = GdalInfoRpc(delivery.r1c2, &files);
  EXPECT_THAT(files, HasSubstr(written.filename().string()));
  ASSERT_TRUE(metadata.contains("SAMP_OFF"));
  const std::vector<Located> located = Locate(delivery.document, PointsOf(0.0, 32000.0, 15872.0, 8000.0));
  EXPECT_LE(WorstAgainstLocate(delivery.r1c2, located, 0.0, 32000.0), kGoalPixels);

  const HostRun check = RunHost({"check", "--geometry", delivery.document.string()});
  EXPECT_THAT(check.out + check.err, HasSubstr("RPC model " + written.filename().string()));
  EXPECT_LE(CheckedRpcWorst(check.out + check.err), 1e-4) << check.out << check.err;
}

// The same of a PNEO scene, whose RPC numbers pixels from 0: the sample put into a delivery's names.
TEST(HostRpc, PneoDimapDocumentIsReadBackByGdalsReaderAndByOurs) {
  const TempFolder delivery;
  const std::string stem = "PNEO3_P_202309201048002_SEN_SIM";
  std::string text = ReadBytes(SampleDocument("pneo"));
  const std::string href = "href=\"" + stem + ".tif\"";
  ASSERT_NE(text.find(href), std::string::npos);
  text.replace(text.find(href), href.size(), "href=\"IMG_" + stem + "_R1C1.TIF\"");
  const fs::path document = delivery.Write("DIM_" + stem + ".XML", text);
  const fs::path tile = delivery.Path() / ("IMG_" + stem + "_R1C1.TIF");
  MakeImage(tile);
  const TempFolder elsewhere;
  const HostRun run = RunHost({"rpc", document.string(), "--format", "dimap", "--output", elsewhere.Path().string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  fs::copy_file(elsewhere.Path() / ("RPC_" + stem + ".XML"), delivery.Path() / ("RPC_" + stem + ".XML"));
  std::string files;
  (void)GdalInfoRpc(tile, &files);
  EXPECT_THAT(files, HasSubstr("RPC_" + stem + ".XML"));
  EXPECT_LE(WorstAgainstLocate(tile, Locate(document, PointsOf(0, 0, 14000, 12000)), 0.0, 0.0), kGoalPixels);
  const HostRun check = RunHost({"check", "--geometry", document.string()});
  EXPECT_LE(CheckedRpcWorst(check.out + check.err), 1e-4) << check.out << check.err;
}

// The DIMAP document's leading comment names the scene's document; a name that holds "--" or a
// control character (which an XML comment, and XML, may not hold) does not spoil it.
TEST(HostRpc, DimapDocumentsCommentHoldsNoNameThatSpoilsIt) {
  const TempFolder folder;
  const fs::path document = folder.Copy(SampleDocument("phr"), std::string("DIM_A--B") + char(1) + "C.XML");
  const HostRun run = RunHost({"rpc", document.string(), "--format", "dimap", "--dimap"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const size_t open = run.out.find("<!--"), close = run.out.find("-->");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const std::string comment = run.out.substr(open + 4, close - open - 4);
  EXPECT_THAT(comment, HasSubstr("DIM_A-B?C.XML"));
  EXPECT_EQ(comment.find("--"), std::string::npos);
  for (const char c : comment) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << comment;
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_string(run.out.c_str()));
}

rpc::RpcTerms Terms(const nlohmann::json& array) {
  rpc::RpcTerms terms{};
  EXPECT_EQ(array.size(), 20u);
  for (size_t k = 0; k < 20 && k < array.size(); ++k) terms[k] = array[k].get<double>();
  return terms;
}

// The JSON names the scene, the numbering, the heights and the residuals the standard error gives,
// and its coefficients, evaluated in its numbering, put locate's ground points on their pixels; its
// offsets are those of the whole-scene GDAL file, and its tiles say where each lies.
TEST(HostRpc, JsonHoldsWhatItSays) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  const HostRun run = RunHost({"rpc", delivery.document.string(), "--format", "json"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(delivery.document.c_str()));
  EXPECT_EQ(json["productId"], xml.select_node("//Dataset_Identification/DATASET_NAME").node().text().get());
  EXPECT_EQ(json["profile"], "PHR_SENSOR");
  EXPECT_EQ(json["rows"], 15872);
  EXPECT_EQ(json["columns"], 40000);
  EXPECT_EQ(json["numbering"]["firstPixelCentre"], 0.0);
  EXPECT_EQ(json["numbering"]["documentMinusRpc"], 1.0);
  EXPECT_EQ(json["numbering"]["gdalPixelMinusRpc"], 0.5);
  EXPECT_EQ(json["heights"]["from"], "fittedVertices");
  EXPECT_LT(json["heights"]["min"].get<double>(), json["heights"]["max"].get<double>());
  EXPECT_LE(json["fit"]["checkGrid"]["worstPixels"].get<double>(), kGoalPixels);
  EXPECT_EQ(json["fit"]["checkGrid"]["points"], 14 * 14 * 6);
  EXPECT_THAT(run.err, HasSubstr("check grid of 1176 points"));
  ASSERT_EQ(json["tiles"].size(), 2u);
  EXPECT_EQ(json["tiles"][1]["tileCol"], 2);
  EXPECT_EQ(json["tiles"][1]["firstCol"], 32000);

  const nlohmann::json& r = json["rpc"];
  rpc::Rpc00b model;
  model.lineOff = r["lineOff"];
  model.sampOff = r["sampOff"];
  model.latOff = r["latOff"];
  model.lonOff = r["lonOff"];
  model.heightOff = r["heightOff"];
  model.lineScale = r["lineScale"];
  model.sampScale = r["sampScale"];
  model.latScale = r["latScale"];
  model.lonScale = r["lonScale"];
  model.heightScale = r["heightScale"];
  model.line = {Terms(r["lineNumCoeff"]), Terms(r["lineDenCoeff"])};
  model.sample = {Terms(r["sampNumCoeff"]), Terms(r["sampDenCoeff"])};
  model.lon = {Terms(r["lonNumCoeff"]), Terms(r["lonDenCoeff"])};
  model.lat = {Terms(r["latNumCoeff"]), Terms(r["latDenCoeff"])};
  EXPECT_EQ(model.line.den[0], 1.0);
  for (const Located& p : Locate(delivery.document, PointsOf(0, 0, 15872, 40000))) {
    const auto [line, sample] = rpc::GroundToImage(model, p.lon, p.lat, p.height);
    EXPECT_NEAR(line + 1.0, p.row, kGoalPixels);
    EXPECT_NEAR(sample + 1.0, p.col, kGoalPixels);
    const auto [lon, lat] = rpc::ImageToGround(model, p.row - 1.0, p.col - 1.0, p.height);
    EXPECT_NEAR(lon, p.lon, 5e-8);
    EXPECT_NEAR(lat, p.lat, 5e-8);
  }
  // The GDAL file of R1C1 holds the same offsets.
  ASSERT_EQ(RunHost({"rpc", delivery.document.string()}).exitStatus, 0);
  const std::string text = ReadBytes(fs::path(delivery.r1c1).replace_extension().string() + "_RPC.TXT");
  EXPECT_THAT(text, HasSubstr("SAMP_OFF: " + r["sampOff"].dump() + "\n"));
}

// The heights: the frame vertices' H where the document gives them (the PNEO sample's, 50 m), else
// the heights that fit its vertices (the PHR sample's, 150 m), 1000 m either side, in whole metres;
// or as given.
TEST(HostRpc, ChoosesItsHeightsByItsRule) {
  const auto heights = [](const fs::path& scene, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"rpc", scene.string(), "--format", "json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return nlohmann::json::parse(run.out)["heights"];
  };
  const nlohmann::json pneo = heights(SampleDocument("pneo"), {});
  EXPECT_EQ(pneo["from"], "vertices");
  EXPECT_EQ(pneo["min"], -950.0);
  EXPECT_EQ(pneo["max"], 1050.0);
  const nlohmann::json phr = heights(SampleDocument("phr"), {});
  EXPECT_EQ(phr["from"], "fittedVertices");
  EXPECT_NEAR(phr["min"].get<double>(), -850.0, 1.0);
  EXPECT_NEAR(phr["max"].get<double>(), 1150.0, 1.0);
  EXPECT_EQ(std::floor(phr["min"].get<double>()), phr["min"].get<double>());
  const nlohmann::json given = heights(SampleDocument("phr"), {"--heights", "-120.5,2400"});
  EXPECT_EQ(given["from"], "given");
  EXPECT_EQ(given["min"], -120.5);
  EXPECT_EQ(given["max"], 2400.0);
}

// A file of the name is replaced whole; a link planted at the name is refused and left as it is,
// what it leads to untouched; a folder of the name, or a missing --output folder, is refused.
TEST(HostRpc, ReplacesAFileWholeAndNeverWritesThroughALink) {
  const SampleCopy sample("phr");
  const fs::path text = fs::path(sample.image).replace_extension().string() + "_RPC.TXT";
  sample.folder.Write(text.filename().string(), "an older file\n");
  ASSERT_EQ(RunHost({"rpc", sample.image.string()}).exitStatus, 0);
  const std::string written = ReadBytes(text);
  EXPECT_THAT(written, HasSubstr("LINE_NUM_COEFF_20: "));

  const fs::path victim = sample.folder.Write("victim.txt", "keep me\n");
  fs::remove(text);
  fs::create_symlink(victim, text);
  const HostRun run = RunHost({"rpc", sample.image.string()});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("cannot write " + text.string() + ": not a regular file (it is not replaced)"));
  EXPECT_EQ(ReadBytes(victim), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(text));
  // Nothing of the temporary files is left.
  for (const fs::directory_entry& entry : fs::directory_iterator(sample.folder.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }

  fs::remove(text);
  fs::create_directory(text);
  const HostRun folder = RunHost({"rpc", sample.image.string()});
  EXPECT_EQ(folder.exitStatus, 1);
  EXPECT_THAT(folder.err, HasSubstr("cannot write " + text.string()));

  const HostRun missing = RunHost({"rpc", sample.image.string(), "--output", (sample.folder.Path() / "none").string()});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_THAT(missing.err, HasSubstr("names a folder"));
}

// Nothing is written inside an archive nor beside it: --output is needed, and the files go there.
TEST(HostRpc, InAnArchiveItWritesOnlyWhereOutputSays) {
  const SampleCopy sample("phr");
  const TempFolder order, output;
  const fs::path archive = order.Path() / "order.zip";
  WriteArchive(archive, ArchiveFormat::kZip, FolderEntries(sample.folder.Path()));
  const std::string scene = archive.string() + "!/" + sample.document.filename().string();
  const HostRun refused = RunHost({"rpc", scene});
  EXPECT_EQ(refused.exitStatus, 2) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("--output"));
  const HostRun run = RunHost({"rpc", scene, "--output", output.Path().string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(output.Path() / (sample.image.stem().string() + "_RPC.TXT"))) << run.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(order.Path()), fs::directory_iterator()), 1);
  const HostRun json = RunHost({"rpc", scene, "--format", "json"});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["document"], scene);
}

TEST(HostRpc, RefusesHeightsThatAreNoRangeAndUnknownFormats) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{"--heights", "500,100"},
                                                                                         {"--heights", "100"},
                                                                                         {"--heights", "a,b"},
                                                                                         {"--heights", "nan,5"},
                                                                                         {"--format", "shp"}}) {
    std::vector<std::string> all = {"rpc", SampleDocument("phr").string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const HostRun run = RunHost(all);
    EXPECT_EQ(run.exitStatus, 2) << arguments[1];
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

// --pixels gdal: rows and columns are GDAL's line and pixel of the file named, as gdaltransform -rpc
// gives them with the exported RPC file beside it: a tile's own (R1C2 of the 2013 scene 32,000
// columns in), a whole-scene image's. locate and project agree with it within 0.01 pixel both ways.
struct NamedFile {
  fs::path file;
  double rows, cols;  // of the file
};

void ExpectGdalNumberingOf(const NamedFile& named) {
  std::vector<std::array<double, 3>> image;  // GDAL's pixel, line, height
  for (const double height : {-200.0, 400.0, 1300.0}) {
    for (const double r : {0.02, 0.5, 0.97}) {
      for (const double c : {0.03, 0.4, 0.96}) image.push_back({c * named.cols, r * named.rows, height});
    }
  }
  const std::vector<std::vector<double>> gdal =
      GdalTransform(named.file, image, false, {"RPC_PIXEL_ERROR_THRESHOLD=0.0001"});
  ASSERT_EQ(gdal.size(), image.size());
  const TempFolder folder;
  std::string list;
  for (const auto& [pixel, line, height] : image) {
    list += std::to_string(line) + "," + std::to_string(pixel) + "," + std::to_string(height) + "\n";
  }
  const HostRun located = RunHost(
      {"locate", named.file.string(), "--pixels", "gdal", "--points", folder.Write("points.csv", list).string()});
  ASSERT_EQ(located.exitStatus, 0) << located.err;
  EXPECT_EQ(located.err, "") << "no note with the file's own numbering";
  const std::vector<std::string> lines = OutputLines(located.out);
  ASSERT_EQ(lines.size(), image.size());
  std::string ground;
  for (size_t k = 0; k < image.size(); ++k) {
    const std::vector<double> v = FieldNumbers(lines[k], ',');
    ASSERT_EQ(v.size(), 5u) << lines[k];
    // 0.01 pixel is some 5 mm: 5e-8 degree.
    EXPECT_NEAR(v[3], gdal[k][0], 5e-8) << named.file.filename() << " point " << k;
    EXPECT_NEAR(v[4], gdal[k][1], 5e-8) << named.file.filename() << " point " << k;
    // lon,lat as locate wrote them (12 decimals), then the height.
    const std::string& text = lines[k];
    const size_t lonAt = text.find(',', text.find(',', text.find(',') + 1) + 1) + 1;
    ground += text.substr(lonAt) + "," + std::to_string(image[k][2]) + "\n";
  }
  // Ground to image: project's row and col are gdaltransform -i's line and pixel.
  const HostRun projected = RunHost(
      {"project", named.file.string(), "--pixels", "gdal", "--points", folder.Write("ground.csv", ground).string()});
  ASSERT_EQ(projected.exitStatus, 0) << projected.err;
  const std::vector<std::string> back = OutputLines(projected.out);
  ASSERT_EQ(back.size(), image.size());
  for (size_t k = 0; k < image.size(); ++k) {
    const std::vector<double> v = FieldNumbers(back[k], ',');
    ASSERT_EQ(v.size(), 5u) << back[k];
    EXPECT_NEAR(v[3], image[k][1], kGoalPixels) << named.file.filename() << " point " << k;
    EXPECT_NEAR(v[4], image[k][0], kGoalPixels) << named.file.filename() << " point " << k;
  }
}

TEST(HostPixels, GdalNumberingIsGdalsOfTheFileNamed) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  ASSERT_EQ(RunHost({"rpc", delivery.document.string()}).exitStatus, 0);
  ExpectGdalNumberingOf({delivery.r1c2, 15872.0, 8000.0});
  ExpectGdalNumberingOf({delivery.r1c1, 15872.0, 32000.0});
}

TEST(HostPixels, GdalNumberingOfAWholeSceneImage) {
  for (const char* sensor : {"phr", "pneo"}) {
    const SampleCopy sample(sensor);
    ASSERT_EQ(RunHost({"rpc", sample.image.string()}).exitStatus, 0);
    const double rows = std::string(sensor) == "phr" ? 12000 : 14000,
                 cols = std::string(sensor) == "phr" ? 10000 : 12000;
    ExpectGdalNumberingOf({sample.image, rows, cols});
  }
}

// Named a tile that does not start at the scene's first pixel, with the scene's numbering, a command
// says once that its rows and columns are the scene's, not the tile's; the same point as the
// document's gives the same answer.
TEST(HostPixels, ATileNamedWithTheScenesNumberingIsSaidOnce) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const Delivery2013 delivery;
  const HostRun onDocument = RunHost({"locate", delivery.document.string(), "100", "32100", "--height", "250"});
  ASSERT_EQ(onDocument.exitStatus, 0) << onDocument.err;
  EXPECT_EQ(onDocument.err, "");
  const HostRun onR1C1 = RunHost({"locate", delivery.r1c1.string(), "100", "32100", "--height", "250"});
  EXPECT_EQ(onR1C1.err, "");
  EXPECT_EQ(onR1C1.out, onDocument.out);
  const TempFolder folder;
  const fs::path points = folder.Write("points.csv", "100,32100,250\n200,32200,250\n");
  for (const std::vector<std::string>& numbering :
       {std::vector<std::string>{}, {"--pixels", "zero-based"}, {"--zero-based"}}) {
    std::vector<std::string> arguments = {"locate", delivery.r1c2.string(), "--points", points.string()};
    arguments.insert(arguments.end(), numbering.begin(), numbering.end());
    const HostRun onR1C2 = RunHost(arguments);
    ASSERT_EQ(onR1C2.exitStatus, 0) << onR1C2.err;
    EXPECT_EQ(onR1C2.err,
              "pleiades-host: IMG_" + std::string(k2013) + "_R1C2.TIF is a tile of DIM_" + k2013 +
                  ".XML (its first pixel at ROW 1, COL 32001): rows and columns are the scene's (--pixels " +
                  (numbering.empty() ? "document" : "zero-based") +
                  "), not the tile's own line and pixel that GDAL and QGIS show, which --pixels gdal "
                  "takes\n");
  }
}
