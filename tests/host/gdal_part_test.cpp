// The program's GDAL part (libpleiades-host-gdal.so): loaded by the commands that need GDAL and by
// no other, found beside the program then where an install puts it, a clear error naming the file
// when it cannot be loaded, and what it throws caught by the program as its own.
#include <gdal_priv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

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
    EXPECT_THAT(check.err, HasSubstr("undefined symbol: pleiades_host_gdal_calls_1"));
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

// Writes a geographic DEM of one height around lon, lat (half a degree each way) and returns its path.
std::filesystem::path WriteFlatDem(const TempFolder& folder, double lon, double lat, float height) {
  GDALAllRegister();
  std::filesystem::path path = folder.Path() / "flat.tif";
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDataset* dataset = driver->Create(path.c_str(), 10, 10, 1, GDT_Float32, nullptr);
  double transform[6] = {lon - 0.5, 0.1, 0.0, lat + 0.5, 0.0, -0.1};
  dataset->SetGeoTransform(transform);
  OGRSpatialReference system;
  system.SetFromUserInput("EPSG:4326");
  dataset->SetSpatialRef(&system);
  std::vector<float> cells(100, height);
  EXPECT_EQ(
      dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 10, cells.data(), 10, 10, GDT_Float32, 0, 0, nullptr),
      CE_None);
  GDALClose(dataset);
  return path;
}

// The DEM's error for a point it does not cover is thrown in the part and caught by the program as
// the geometry's own: that point's line says why, and the next point is still answered.
TEST(GdalPart, ItsErrorsAreThePrograms) {
  const HostRun located = RunHost({"locate", kScene, "1", "1", "--height", "0"});
  ASSERT_EQ(located.exitStatus, 0) << located.err;
  double lon = 0.0, lat = 0.0;
  char comma = 0;
  std::istringstream(located.out) >> lon >> comma >> lat;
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

}  // namespace
