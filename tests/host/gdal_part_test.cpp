// The program's GDAL part (libpleiades-host-gdal.so): loaded by the commands that need GDAL and by
// no other, found beside the program then where an install puts it, a clear error naming the file
// when it cannot be loaded, and what it throws caught by the program as its own.
#include <fcntl.h>
#include <gdal_priv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host_run.h"
#include "tests/support/dem_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kGdalPartName = std::filesystem::path(PLEIADES_GDAL_PART).filename().string();

// In: what LD_DEBUG=files wrote. Whether it loaded GDAL, and the GDAL part.
bool LoadedGdal(const std::string& err) { return err.find("file=libgdal.so") != std::string::npos; }
bool LoadedGdalPart(const std::string& err) {
  return err.find("file=" + std::string(PLEIADES_GDAL_PART)) != std::string::npos;
}

struct CommandCase {
  std::vector<std::string> arguments;
  bool needsGdal;
};

void PrintTo(const CommandCase& command, std::ostream* out) { *out << testing::PrintToString(command.arguments); }

class CommandsAndGdal : public testing::TestWithParam<CommandCase> {};

// The program links no GDAL: a command loads it, and the part, only when it needs them (the
// geometry check's RPC models), and then the part of the build, beside the program.
TEST_P(CommandsAndGdal, GdalIsLoadedOnlyByTheCommandsThatNeedIt) {
  const CommandCase& command = GetParam();
  const HostRun run = RunHost(command.arguments, {"LD_DEBUG=files"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LoadedGdal(run.err), command.needsGdal);
  EXPECT_EQ(LoadedGdalPart(run.err), command.needsGdal);
}

const std::string kScene = SampleImage("phr").string();

INSTANTIATE_TEST_SUITE_P(Commands, CommandsAndGdal,
                         testing::Values(CommandCase{{"--version"}, false}, CommandCase{{"check", kScene}, false},
                                         CommandCase{{"check", "--quick", kScene}, false},
                                         CommandCase{{"info", "--json", kScene}, false},
                                         CommandCase{{"catalog", kScene}, false},
                                         CommandCase{{"locate", kScene, "1", "1", "--height", "100"}, false},
                                         CommandCase{{"check", "--geometry", "--jobs", "4", kScene}, true},
                                         CommandCase{{"check", "--quick", "--geometry", kScene}, true},
                                         CommandCase{{"info", "--geometry", kScene}, true}));

enum class Part { kNone, kReal, kNotALibrary, kNoEntry };

struct LookupCase {
  const char* name;
  Part beside;       // what lies beside a copy of the program
  Part installed;    // what lies where an install puts the part, relative to the program
  bool besideNamed;  // a failure names the file beside the program (else the installed one)
};

void PrintTo(const LookupCase& lookup, std::ostream* out) { *out << lookup.name; }

class GdalPartLookup : public testing::TestWithParam<LookupCase> {};

// A copy of the program in a folder laid out as an install, with the part (or a file that is not
// one) where the case puts it: the commands that need it work, or end at once naming the file.
TEST_P(GdalPartLookup, BesideTheProgramThenInstalled) {
  const LookupCase& lookup = GetParam();
  const TempFolder folder;
  const std::filesystem::path program = CopyHostProgram(folder, "bin/pleiades-host");
  const std::filesystem::path beside = folder.Path() / "bin" / kGdalPartName;
  const std::filesystem::path installed = (folder.Path() / "bin" / PLEIADES_INSTALLED_GDAL_PART).lexically_normal();
  for (const auto& [part, place] : {std::pair{lookup.beside, beside}, std::pair{lookup.installed, installed}}) {
    if (part == Part::kNone) continue;
    std::filesystem::create_directories(place.parent_path());
    if (part == Part::kNotALibrary) {
      folder.Write(std::filesystem::relative(place, folder.Path()).string(), "not a library\n");
    } else {
      std::filesystem::copy_file(part == Part::kReal ? PLEIADES_GDAL_PART : PLEIADES_INCOMPLETE_PLUGIN, place);
    }
  }
  const bool works =
      (lookup.beside == Part::kReal) || (lookup.beside == Part::kNone && lookup.installed == Part::kReal);
  const std::string named = (lookup.besideNamed ? beside : installed).string();

  const HostRun check = RunProgram(program.string(), {"--plugin", PLEIADES_PLUGIN_PATH, "check", "--geometry", kScene});
  const HostRun locate = RunProgram(program.string(), {"--plugin", PLEIADES_PLUGIN_PATH, "locate", kScene, "1", "1",
                                                       "--dem", "/nonexistent/dem.tif"});
  if (works) {
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    EXPECT_THAT(check.out, HasSubstr(": holds\n"));
    EXPECT_EQ(locate.exitStatus, 1);
    EXPECT_EQ(locate.err, "pleiades-host: cannot open the DEM /nonexistent/dem.tif as a raster\n");
    return;
  }
  for (const HostRun* run : {&check, &locate}) {
    EXPECT_EQ(run->exitStatus, 1) << run->err;
    EXPECT_EQ(run->out, "");
    EXPECT_THAT(run->err, testing::StartsWith("pleiades-host: cannot load the GDAL part " + named + ": "));
    EXPECT_EQ(std::count(run->err.begin(), run->err.end(), '\n'), 1) << run->err;
  }
  if (lookup.besideNamed ? lookup.beside == Part::kNoEntry : lookup.installed == Part::kNoEntry) {
    EXPECT_THAT(check.err, HasSubstr("undefined symbol: pleiades_host_gdal_calls_4"));
  }
  // Commands that need no GDAL do not look for it.
  const HostRun info = RunProgram(program.string(), {"--plugin", PLEIADES_PLUGIN_PATH, "info", "--json", kScene});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, GdalPartLookup,
                         testing::Values(LookupCase{"Nowhere", Part::kNone, Part::kNone, false},
                                         LookupCase{"InstalledOnly", Part::kNone, Part::kReal, false},
                                         LookupCase{"InstalledIsNotALibrary", Part::kNone, Part::kNotALibrary, false},
                                         LookupCase{"InstalledHasNoEntry", Part::kNone, Part::kNoEntry, false},
                                         LookupCase{"BesideBeforeInstalled", Part::kNotALibrary, Part::kReal, true},
                                         LookupCase{"BesideWithoutEntryBeforeInstalled", Part::kNoEntry, Part::kReal,
                                                    true},
                                         LookupCase{"BesideAlone", Part::kReal, Part::kNone, true}),
                         [](const testing::TestParamInfo<LookupCase>& param) { return std::string(param.param.name); });

// Writes a float GeoTIFF of one value in the system (what SetFromUserInput takes), with the
// geotransform's corner and cell size, and returns its path.
std::filesystem::path WriteFlatRaster(const std::filesystem::path& path, const char* system, double west, double north,
                                      double cell, int width, int height, float value) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDataset* dataset = driver->Create(path.c_str(), width, height, 1, GDT_Float32, nullptr);
  double transform[6] = {west, cell, 0.0, north, 0.0, -cell};
  dataset->SetGeoTransform(transform);
  OGRSpatialReference reference;
  reference.SetFromUserInput(system);
  dataset->SetSpatialRef(&reference);
  std::vector<float> cells(static_cast<size_t>(width) * height, value);
  EXPECT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, width, height, cells.data(), width, height, GDT_Float32,
                                                0, 0, nullptr),
            CE_None);
  GDALClose(dataset);
  return path;
}

// Writes a geographic DEM of one height around lon, lat (half a degree each way) and returns its path.
std::filesystem::path WriteFlatDem(const TempFolder& folder, double lon, double lat, float height,
                                   const char* system = "EPSG:4326") {
  return WriteFlatRaster(folder.Path() / "flat.tif", system, lon - 0.5, lat + 0.5, 0.1, 10, 10, height);
}

// Where the sample scene's first pixel lies at height 0: lon, lat.
std::pair<double, double> FirstPixelOnTheEllipsoid() {
  const HostRun located = RunHost({"locate", kScene, "1", "1", "--height", "0"});
  EXPECT_EQ(located.exitStatus, 0) << located.err;
  double lon = 0.0, lat = 0.0;
  char comma = 0;
  std::istringstream(located.out) >> lon >> comma >> lat;
  return {lon, lat};
}

// The DEM's error for a point it does not cover is thrown in the part and caught by the program as
// the geometry's own: that point's line says why, and the next point is still answered.
TEST(GdalPart, ItsErrorsAreThePrograms) {
  const auto [lon, lat] = FirstPixelOnTheEllipsoid();
  const TempFolder folder;
  const std::filesystem::path dem = WriteFlatDem(folder, lon, lat, 321.0f);
  std::ostringstream points;
  points.precision(12);
  points << lon + 5.0 << "," << lat << "\n" << lon << "," << lat << "\n";
  const std::filesystem::path file = folder.Write("points.csv", points.str());

  const HostRun run = RunHost({"project", kScene, "--dem", dem.string(), "--points", file.string()});
  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
  EXPECT_THAT(lines[0], HasSubstr("lies outside the DEM " + dem.string()));
  EXPECT_THAT(lines[1], Not(HasSubstr("DEM")));
  EXPECT_THAT(lines[1], HasSubstr(",321.0000,"));
}

// A geographic DEM over the PHR sample (2.40 .. 2.54 E, 43.00 .. 43.09 N) in cells of 0.0001 deg.
std::filesystem::path WriteSampleDem(const TempFolder& folder, const std::function<double(double, double)>& value,
                                     std::optional<double> noData = -9999.0) {
  DemFile dem{"EPSG:4326", {2.40, 1e-4, 0.0, 43.09, 0.0, -1e-4}, 1400, 900, value, {}};
  dem.noData = noData;
  return WriteDem(folder.Path() / "dem.tif", dem);
}

// The numbers of each line of a points list's output.
std::vector<std::vector<double>> Rows(const std::string& out) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    rows.emplace_back();
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) rows.back().push_back(std::stod(field));
  }
  return rows;
}

// locate --dem on a step of 800 m that its lines of sight cross: every point near it is answered
// on the DEM (project --dem at the answer takes the same height from the DEM, and gives the pixel
// back), those on the step's face too.
TEST(HostDem, LocateFollowsTheLineOfSightOverAStep) {
  const TempFolder folder;
  const std::filesystem::path dem =
      WriteSampleDem(folder, [](double lon, double) { return lon < 2.468 ? 100.0 : 900.0; });
  // Pixels whose lines pass within 100 m of the step at 500 m.
  std::ostringstream ground;
  ground.precision(12);
  for (int m = -20; m <= 20; ++m) ground << 2.468 + 5.0 * m / 81400.0 << ",43.045\n";
  const HostRun pixels =
      RunHost({"project", kScene, "--height", "500", "--points", folder.Write("ground.csv", ground.str()).string()});
  ASSERT_EQ(pixels.exitStatus, 0) << pixels.err;
  std::ostringstream image;
  image.precision(12);
  for (const std::vector<double>& row : Rows(pixels.out)) image << row[3] << "," << row[4] << "\n";

  const HostRun located =
      RunHost({"locate", kScene, "--dem", dem.string(), "--points", folder.Write("image.csv", image.str()).string()});
  EXPECT_EQ(located.exitStatus, 0) << located.out << located.err;
  const std::vector<std::vector<double>> answers = Rows(located.out);
  ASSERT_EQ(answers.size(), 41u);
  std::ostringstream found;
  found.precision(15);
  int onTheFace = 0;
  for (const std::vector<double>& answer : answers) {
    if (answer[2] > 100.001 && answer[2] < 899.999) ++onTheFace;
    found << answer[3] << "," << answer[4] << "\n";
  }
  EXPECT_GT(onTheFace, 10);
  const HostRun back =
      RunHost({"project", kScene, "--dem", dem.string(), "--points", folder.Write("found.csv", found.str()).string()});
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  const std::vector<std::vector<double>> projected = Rows(back.out);
  ASSERT_EQ(projected.size(), answers.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_NEAR(projected[i][2], answers[i][2], 1e-3) << "point " << i;
    EXPECT_NEAR(projected[i][3], answers[i][0], 0.01) << "point " << i;
    EXPECT_NEAR(projected[i][4], answers[i][1], 0.01) << "point " << i;
  }
}

struct RefusalCase {
  const char* name;
  double voidValue;               // the DEM's value within 50 m of the centre pixel's line at 300 m
  std::optional<double> noData;   // what the DEM declares
  std::vector<std::string> said;  // what locate and project say of it
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class DemRefusals : public testing::TestWithParam<RefusalCase> {};

// A flat DEM of 300 m with a void where the centre pixel's line of sight meets it: locate and
// project refuse it, saying where and why, with the program's status of a point not answered.
TEST_P(DemRefusals, SayWhereAndWhy) {
  const RefusalCase& c = GetParam();
  const HostRun at300 = RunHost({"locate", kScene, "6000", "5000", "--height", "300"});
  ASSERT_EQ(at300.exitStatus, 0) << at300.err;
  double lon = 0.0, lat = 0.0;
  char comma = 0;
  std::istringstream(at300.out) >> lon >> comma >> lat;
  const TempFolder folder;
  const std::filesystem::path dem = WriteSampleDem(
      folder,
      [&](double x, double y) {
        return std::hypot((x - lon) * 81400.0, (y - lat) * 111100.0) < 50.0 ? c.voidValue : 300.0;
      },
      c.noData);
  std::ostringstream lonText, latText;
  lonText.precision(12);
  latText.precision(12);
  lonText << lon;
  latText << lat;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"locate", kScene, "6000", "5000", "--dem", dem.string()},
        std::vector<std::string>{"project", kScene, lonText.str(), latText.str(), "--dem", dem.string()}}) {
    const HostRun run = RunHost(command);
    EXPECT_EQ(run.exitStatus, 1) << command[0] << ": " << run.out;
    EXPECT_EQ(run.out, "") << command[0];
    EXPECT_THAT(run.err, testing::StartsWith("pleiades-host: ")) << command[0];
    for (const std::string& words : c.said) EXPECT_THAT(run.err, HasSubstr(words)) << command[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Voids, DemRefusals,
                         testing::Values(RefusalCase{"Undeclared",
                                                     -32768.0,
                                                     std::nullopt,
                                                     {"holds -32768 m at lon 2.46",
                                                      ", outside -500..9000 m: a void its file does not declare?"}},
                                         RefusalCase{"Declared", -32768.0, -32768.0, {"no height", " at lon 2.46"}}),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                           return std::string(param.param.name);
                         });

// pleiades-host run with another working folder (env -C), everything else as RunHost.
HostRun RunHostIn(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv{"-C", folder.string(), PLEIADES_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram("env", argv, environment);
}

// The folders PROJ searches of itself (the user's PROJ folder, its data folder), joined as PROJ_DATA
// takes them.
std::string ProjFolders() {
  char** folders = OSRGetPROJSearchPaths();
  std::string joined;
  for (char** folder = folders; folder != nullptr && *folder != nullptr; ++folder)
    joined += (joined.empty() ? "" : ":") + std::string(*folder);
  CSLDestroy(folders);
  return joined;
}

// PROJ looks for a grid that none of its folders holds in the working folder, and proj-data holds
// the EGM96 geoid under its older name only: a us_nga_egm96_15.tif of 150 m everywhere put in the
// working folder must not move a height above EGM96 (EPSG:4326+5773), while the same grid in a
// folder that PROJ_DATA names is PROJ's to use.
TEST(HostDem, GeoidGridsComeFromProjsFoldersAlone) {
  const auto [lon, lat] = FirstPixelOnTheEllipsoid();
  const TempFolder folder, clean, planted;
  const std::filesystem::path dem = WriteFlatDem(folder, lon, lat, 100.0f, "EPSG:4326+5773");
  WriteFlatRaster(planted.Path() / "us_nga_egm96_15.tif", "EPSG:4326", -180.0, 90.0, 1.0, 360, 180, 150.0f);
  const std::vector<std::string> locate = {"locate", kScene, "1", "1", "--dem", dem.string()};

  const HostRun elsewhere = RunHostIn(clean.Path(), locate);
  ASSERT_EQ(elsewhere.exitStatus, 0) << elsewhere.err;
  const HostRun beside = RunHostIn(planted.Path(), locate);
  EXPECT_EQ(beside.exitStatus, 0) << beside.err;
  EXPECT_EQ(beside.out, elsewhere.out);

  const HostRun named = RunHostIn(clean.Path(), locate, {"PROJ_DATA=" + planted.Path().string() + ":" + ProjFolders()});
  ASSERT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_THAT(named.out, testing::EndsWith(",250.0000\n"));
  EXPECT_THAT(elsewhere.out, Not(testing::EndsWith(",250.0000\n")));
}

// A DEM that is a local file must be a regular one, opened without blocking: a FIFO ends the command
// at once, saying so, as a device does. GDAL's own names (a virtual path, a file that is not there)
// still go to GDAL.
TEST(HostDem, ALocalDemIsARegularFile) {
  const TempFolder folder;
  const std::filesystem::path fifo = folder.Path() / "dem.tif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::optional<std::string> said = InChildWithin(kCallDeadline, [&] {
    const HostRun run = RunHost({"locate", kScene, "1", "1", "--dem", fifo.string()});
    return std::to_string(run.exitStatus) + " " + run.out + run.err;
  });
  // Let go of a reader left waiting on the FIFO, should one be.
  if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
  ASSERT_TRUE(said) << "locate --dem FIFO did not end";
  EXPECT_EQ(*said, "1 pleiades-host: cannot read the DEM " + fifo.string() + ": not a regular file\n");

  const HostRun device = RunHost({"locate", kScene, "1", "1", "--dem", "/dev/zero"});
  EXPECT_EQ(device.exitStatus, 1);
  EXPECT_EQ(device.err, "pleiades-host: cannot read the DEM /dev/zero: not a regular file\n");
  const std::string virtualPath = "/vsizip/" + (folder.Path() / "none.zip").string() + "/dem.tif";
  const HostRun gdalsOwn = RunHost({"locate", kScene, "1", "1", "--dem", virtualPath});
  EXPECT_EQ(gdalsOwn.exitStatus, 1);
  EXPECT_EQ(gdalsOwn.err, "pleiades-host: cannot open the DEM " + virtualPath + " as a raster\n");
}

// A name as a terminal shows it (shown_names.h).
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += c == '\033' ? std::string("\\033") : std::string(1, c);
  return shown;
}

// What the DEM's messages and GDAL's own warnings and errors say of a name reaches standard error
// with its control characters escaped: a DEM that is no raster, and one whose source GDAL misses
// when it reads a height.
TEST(HostDem, MessagesShowNamesAsATerminalShowsThem) {
  const auto [lon, lat] = FirstPixelOnTheEllipsoid();
  const TempFolder folder;
  const std::string odd = "d\033[31mem";
  const std::filesystem::path text = folder.Write(odd + ".tif", "not a raster\n");
  std::ostringstream vrt;
  vrt.precision(12);
  vrt << "<VRTDataset rasterXSize=\"10\" rasterYSize=\"10\"><SRS>EPSG:4326</SRS><GeoTransform>" << lon - 0.5
      << ", 0.1, 0, " << lat + 0.5 << ", 0, -0.1</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\">"
      << "<SimpleSource><SourceFilename relativeToVRT=\"1\">" << odd << "-source.tif</SourceFilename>"
      << "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
  const std::filesystem::path missingSource = folder.Write(odd + ".vrt", vrt.str());
  const std::string source = (folder.Path() / (odd + "-source.tif")).string();
  const struct {
    std::filesystem::path dem;
    std::vector<std::string> lines;
  } cases[] = {
      {text, {"pleiades-host: cannot open the DEM " + Shown(text.string()) + " as a raster\n"}},
      {missingSource,
       {"ERROR 4: " + Shown(source) + ": No such file or directory\n",
        "pleiades-host: cannot read the DEM " + Shown(missingSource.string()) + ": " + Shown(source) +
            ": No such file or directory\n"}},
  };
  for (const auto& c : cases) {
    const HostRun run = RunHost({"locate", kScene, "1", "1", "--dem", c.dem.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << run.err;
    for (const std::string& line : c.lines) EXPECT_THAT(run.err, HasSubstr(line));
  }
}

}  // namespace
