// pleiades-simulate: writes the DIMAP document of a simulated PHR or PNEO scene and an empty
// placeholder image beside it, so that the plug-in finds the document as the image's support file;
// or, with --tiles, a delivery: the DIM_ document and its image tiles with marks at known ground points.
#include <gdal.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/control_points.h"
#include "tools/simulator/dem_ground.h"
#include "tools/simulator/dimap_writer.h"
#include "tools/simulator/marks.h"
#include "tools/simulator/rpc_model.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/tile_writer.h"
#include "tools/simulator/truth.h"

namespace {

using simulator::SceneConfig;

// The starting values mean "not given", and ConfigOf then keeps the sample scene's value. Zero can
// stand for that in the counts because the parser's ranges refuse it, but an angle, a position or
// a height may well be 0, so those start as NaN.
struct Options {
  std::string sensor, out, name, start;
  int32_t rows = 0, columns = 0, firstColumn = 0, quaternions = 0;
  double latitude = NAN, longitude = NAN, roll = NAN, pitch = NAN, height = NAN;
  bool truth = false;
  std::string tiles, dem;  // a delivery: ROWSxCOLUMNS tiles, the ground of its marks
  int bits = 16;
  std::vector<double> attitudeBias;  // roll, pitch, yaw in microradians
  bool controlPoints = false;
};

// Longest PHR scene whose attitude a cubic polynomial follows to better than 1e-10.
constexpr double kLongestPhrScene = 10.0;  // seconds

// The configuration of the options: the sample scene of the sensor with what the options change.
SceneConfig ConfigOf(const Options& o) {
  // Anything but "phr" becomes PNEO, so this relies on the parser having already limited --sensor
  // to the two names.
  SceneConfig c = o.sensor == "phr" ? simulator::SamplePhrConfig() : simulator::SamplePneoConfig();
  if (!o.name.empty()) c.name = o.name;
  if (!o.start.empty()) {
    const auto start = simulator::ParseCivilTime(o.start);
    // A ValidationError is one of CLI11's parse errors, so main reports it like any wrong option
    // and ends with status 2.
    if (!start) throw CLI::ValidationError("--start", "not a time YYYY-MM-DDThh:mm:ss[.ffffff]: " + o.start);
    c.start = *start;
  }
  if (o.rows > 0) c.rows = o.rows;
  if (o.columns > 0) c.columns = o.columns;
  if (o.firstColumn > 0) c.firstDetectorColumn = o.firstColumn;
  if (!std::isnan(o.latitude)) c.subSatelliteLatDeg = o.latitude;
  if (!std::isnan(o.longitude)) c.subSatelliteLonDeg = o.longitude;
  if (!std::isnan(o.roll)) c.rollDeg = o.roll;
  if (!std::isnan(o.pitch)) c.pitchDeg = o.pitch;
  if (!std::isnan(o.height)) c.groundHeight = o.height;
  if (o.quaternions > 0) {
    // Tested against the chosen configuration and only when the option was given, so a PHR scene
    // without --quaternions passes.
    if (c.sensor == simulator::Sensor::Phr)
      throw CLI::ValidationError("--quaternions", "PHR scenes carry attitude polynomials, not a list");
    c.quaternionCount = o.quaternions;
  }
  // Checked after the rows are set, so it covers the sample's own size as well as --rows. The time
  // runs from the first line to the last, hence rows - 1: at 0.1 ms a line, 90001 rows last 9 s
  // and pass, while 110001 rows last 11 s and are refused.
  if (c.sensor == simulator::Sensor::Phr && (c.rows - 1) * c.linePeriod > kLongestPhrScene)
    throw CLI::ValidationError("--rows", "a PHR scene lasts at most 10 s (its attitude is a cubic)");
  // The parser takes exactly three values or none, so the three indexes exist here. Microradians
  // become radians: 50 turns into 5e-5.
  if (!o.attitudeBias.empty())
    c.attitudeBias = {o.attitudeBias[0] * 1e-6, o.attitudeBias[1] * 1e-6, o.attitudeBias[2] * 1e-6};
  return c;
}

// The tiling --tiles ROWSxCOLUMNS asks for, if any.
std::optional<simulator::ImageTiling> TilingOf(const Options& o, const SceneConfig& config) {
  if (o.tiles.empty()) return std::nullopt;
  int32_t counts[2] = {0, 0};
  const char* at = o.tiles.data();
  const char* end = at + o.tiles.size();
  for (int k = 0; k < 2; ++k) {
    const auto [next, error] = std::from_chars(at, end, counts[k]);
    // The first number must stop at an x and the second at the end of the text. "2x3" gives 2 and
    // 3; "2", "2x" and "2x3x4" are refused. Testing next against end first keeps the read of *next
    // inside the text.
    const bool separated = k == 0 ? next != end && *next == 'x' : next == end;
    // A number too large for int32_t comes back as an error from from_chars, and a negative one
    // falls to the lower limit.
    if (error != std::errc() || !separated || counts[k] < 1 || counts[k] > 100)
      throw CLI::ValidationError("--tiles", "not ROWSxCOLUMNS of tiles, 1 to 100 each: " + o.tiles);
    at = next + 1;
  }
  simulator::ImageTiling tiling;
  // The library reports a grid that does not fit as invalid_argument; it is turned into an option
  // error here so that it ends with status 2 and names --tiles, not with the status 1 of a failed
  // run.
  try {
    tiling = simulator::TilingOf(config, counts[0], counts[1], o.bits);
  } catch (const std::invalid_argument& e) {
    throw CLI::ValidationError("--tiles", e.what());
  }
  // The room for marks depends on the bits a pixel, so a grid that passes with 16 bits may be
  // refused with 8.
  if (simulator::MarkCount(tiling) > simulator::MarkRoom(o.bits))
    throw CLI::ValidationError("--tiles", std::to_string(o.bits) + "-bit tiles have room for " +
                                              std::to_string(simulator::MarkRoom(o.bits)) + " marks, not " +
                                              std::to_string(simulator::MarkCount(tiling)));
  return tiling;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing before the test matters: the last buffered bytes are written only then, and a full
  // disk may show only at that point. A failed open also leaves the stream in a failed state, so
  // this one test covers opening, writing and closing.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// A failure of the options' own set-up ends this developer's tool through std::terminate, which names it.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  CLI::App app{
      "Writes the DIMAP document of a simulated Pleiades (PHR) or Pleiades Neo (PNEO) scene,\n"
      "NAME.xml, and an empty placeholder image NAME.tif into the output folder; with --truth\n"
      "also the scene's truth and a fitted RPC model. Without other options it writes the\n"
      "project's sample scene of the sensor. With --tiles, a delivery instead: DIM_NAME.XML,\n"
      "its image tiles and the list of their marks. Same options, same bytes."};
  Options o;
  app.add_option("--sensor", o.sensor, "phr or pneo")->required()->check(CLI::IsMember({"phr", "pneo"}));
  app.add_option("--out", o.out, "output folder (created when missing)")->required();
  app.add_option("--name", o.name, "root of the file names");
  app.add_option("--start", o.start, "UTC of the first line, YYYY-MM-DDThh:mm:ss[.ffffff]");
  app.add_option("--rows", o.rows, "image lines")->check(CLI::Range(2, 100000000));
  app.add_option("--columns", o.columns, "image columns")->check(CLI::Range(2, 1000000));
  app.add_option("--first-column", o.firstColumn, "detector column (from 1) of the first product column")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--latitude", o.latitude, "geocentric latitude (deg) below the satellite at the middle line")
      ->check(CLI::Range(-80.0, 80.0));
  app.add_option("--longitude", o.longitude, "longitude (deg) below the satellite at the middle line")
      ->check(CLI::Range(-180.0, 180.0));
  app.add_option("--roll", o.roll, "roll (deg), positive toward the left of the track")->check(CLI::Range(-45.0, 45.0));
  app.add_option("--pitch", o.pitch, "pitch (deg), positive forward")->check(CLI::Range(-45.0, 45.0));
  app.add_option("--height", o.height, "ground height (m above the ellipsoid) of the footprint")
      ->check(CLI::Range(-1000.0, 9000.0));
  app.add_option("--quaternions", o.quaternions, "PNEO: entries of the quaternion list")->check(CLI::Range(2, 200000));
  app.add_flag("--truth", o.truth,
               "also write NAME_TRUTH.csv (the exact ground points of 11 x 11\n"
               "pixels over the image at three heights) and RPC_NAME.XML (an\n"
               "RPC model fitted to the scene), and list the RPC in the document");
  // The pointer is kept so that --bits and --dem can require this option; the parser refuses
  // either of them without --tiles.
  CLI::Option* tiles = app.add_option("--tiles", o.tiles,
                                      "write a delivery cut into ROWSxCOLUMNS tiles (e.g. 2x2): DIM_NAME.XML,\n"
                                      "the tiles IMG_NAME_R<r>C<c>.TIF (plain TIFF, marks of 5 x 5\n"
                                      "pixels on a plain background, 9 a tile) and NAME_MARKS.csv\n"
                                      "(each mark's pixel and ground point), instead of NAME.xml");
  app.add_option("--bits", o.bits, "with --tiles: bits a pixel, 8 or 16 (default)")
      ->check(CLI::IsMember({8, 16}))
      ->needs(tiles);
  app.add_option("--dem", o.dem,
                 "with --tiles: the ground of the marks, a DEM GDAL reads\n"
                 "(heights above the ellipsoid); default: the ground height")
      ->needs(tiles);
  app.add_option("--attitude-bias", o.attitudeBias,
                 "ROLL,PITCH,YAW (microradians): the true attitude differs from\n"
                 "the document's by this rotation; the image, its marks, the\n"
                 "truth and the control points follow the true one")
      ->delimiter(',')
      ->expected(3)
      ->check(CLI::Range(-10000.0, 10000.0));
  app.add_flag("--gcps", o.controlPoints,
               "also write NAME_GCP.txt: 25 exact ground control points over the\n"
               "image at four heights (id row col X Y Z, geocentric metres)");
  app.set_version_flag("--version", "pleiades-simulate 0.1.0");

  try {
    app.parse(argc, argv);
    const SceneConfig config = ConfigOf(o);
    const std::optional<simulator::ImageTiling> tiling = TilingOf(o, config);
    // What the satellite saw, and what its document says (the same without the attitude bias).
    const simulator::Scene scene = simulator::MakeScene(config);
    // Two scenes run through the rest of main. The document and the RPC model are made from
    // described, while the marks, the truth and the control points are made from scene. With an
    // attitude bias the two disagree, and that difference is what a user of the files can measure,
    // so passing the wrong one would hide the bias.
    const simulator::Scene described = simulator::DescribedScene(scene);
    // Used both as the reference inside the document and as the file name written further down. It
    // is empty without --truth, and the document then lists no RPC model.
    const std::string rpcName = o.truth ? "RPC_" + config.name + ".XML" : "";
    const std::string document = simulator::WriteDimapDocument(described, rpcName, tiling);
    const std::string documentName = tiling ? simulator::DeliveryDocumentName(config.name) : config.name + ".xml";
    std::vector<simulator::Mark> marks;
    if (tiling) {
      // Must come before the DemGround is made, which opens its file through GDAL's registered
      // drivers.
      GDALAllRegister();
      std::optional<simulator::DemGround> dem;
      // Built in place because a DemGround can be neither copied nor moved.
      if (!o.dem.empty()) dem.emplace(o.dem);
      const double height = config.groundHeight;
      // The ground is the DEM's height at each point when there is one, and otherwise the same
      // configured height everywhere. HeightAt throws outside the DEM or beside a no-data cell,
      // which ends the run with status 1.
      marks = simulator::PlaceMarks(scene, *tiling,
                                    [&](double lon, double lat) { return dem ? dem->HeightAt(lon, lat) : height; });
    }
    // The document and the marks are complete by now, so a wrong option, an unreadable DEM or a
    // mark off its edge ends the run before the folder is created.
    const std::filesystem::path folder(o.out);
    std::filesystem::create_directories(folder);
    WriteFile(folder / documentName, document);
    if (tiling) {
      simulator::WriteTiles(folder, config, *tiling, marks);
      WriteFile(folder / (config.name + "_MARKS.csv"), simulator::WriteMarksCsv(marks));
    } else {
      // An empty file is enough here: it only has to exist under the name the document gives as
      // its data file.
      WriteFile(folder / (config.name + ".tif"), "");
    }
    if (o.truth) {
      WriteFile(folder / (config.name + "_TRUTH.csv"), simulator::WriteTruthCsv(simulator::TruthGrid(scene)));
      // Fitted to the described scene, so the RPC model agrees with the document and carries the
      // same attitude, without the bias.
      WriteFile(folder / rpcName, simulator::WriteRpcDocument(described, simulator::FitRpc(described)));
    }
    if (o.controlPoints)
      WriteFile(folder / (config.name + "_GCP.txt"),
                simulator::WriteControlPointFile(simulator::ControlPointsOf(scene)));
    // Printed last, so a path on standard output means that all the requested files were written.
    std::cout << (folder / documentName).string() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help and --version through this exception. Its exit prints the message
    // and returns 0 for those two; every other code becomes 2. This handler must stand before the
    // next one, which would otherwise catch parse errors as well.
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    std::cerr << "pleiades-simulate: " << e.what() << "\n";
    return 1;
  }
}
