// pleiades-host: loads the Pleiades sensor plug-in the way the host application does and runs it on
// scenes. Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/gdal_part/gdal_part.h"
#include "host/geometry/heights.h"
#include "host/plugin_loader/plugin_library.h"
#include "host/program/commands.h"
#include "host/program/interruption.h"
#include "host/program/private_folder.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

constexpr int kUsageError = 2;

std::optional<std::filesystem::path> RunningExecutable() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable;
}

// Where the plug-in is when --plugin names none: the file $PLEIADES_PLUGIN names, else the plug-in
// beside the program (where the build puts it), else the installed one, found from the program's own
// place. Nothing else: the program keeps no path of the tree it was built in. Throws naming every
// place it looked at.
std::filesystem::path DefaultPluginPath(const std::optional<std::filesystem::path>& executable) {
  const char* named = std::getenv("PLEIADES_PLUGIN");
  if (named != nullptr && *named != '\0') return named;
  std::string looked = "PLEIADES_PLUGIN (not set)";
  if (executable) {
    std::error_code ignored;
    const std::filesystem::path folder = executable->parent_path();
    for (const std::filesystem::path& candidate :
         {folder / PLEIADES_PLUGIN_FILE_NAME, (folder / PLEIADES_INSTALLED_PLUGIN).lexically_normal()}) {
      if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
      looked += ", " + candidate.string();
    }
  } else {
    looked += ", nothing beside the program (its own path is unknown)";
  }
  throw std::runtime_error("no plug-in found; looked at " + looked + "; name one with --plugin or PLEIADES_PLUGIN");
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

struct Request {
  std::string pluginPath;
  std::vector<std::filesystem::path> paths;
  bool dimap = false;
  bool json = false;
  bool noReserved = false;
  bool verbose = false;
  bool geometry = false;
  bool followLinks = false;
  bool summary = false;
  bool quick = false;
  unsigned jobs = Cores();
  std::string format = "geojson";  // catalog --format
  PointOptions point;
  std::vector<double> coordinates;  // locate: ROW COL; project: LON LAT
  std::string dem;
  std::filesystem::path scene;
};

// locate and project: a scene, one point or --points, heights and numbering.
CLI::App* AddPointCommand(CLI::App& app, const char* name, const char* description, const char* first,
                          const char* second, const char* pointsHelp, Request& request) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("SCENE", request.scene, "one image or DIMAP document of a scene")->required()->type_name("PATH");
  CLI::Option* point = command
                           ->add_option(std::string(first) + "_" + second, request.coordinates,
                                        std::string("the point: ") + first + " " + second)
                           ->expected(2)
                           ->type_name("NUMBER");
  (void)point;
  CLI::Option* height = command
                            ->add_option("--height", request.point.height,
                                         "height of the point(s) in metres above the WGS84 ellipsoid (default 0)")
                            ->type_name("H");
  command
      ->add_option("--dem", request.dem,
                   "heights from this DEM raster (any GDAL opens, in its own coordinate system; heights above a "
                   "geoid it names are made ellipsoidal)")
      ->type_name("FILE")
      ->excludes(height);
  CLI::Option* points = command->add_option("--points", request.point.points, pointsHelp)->type_name("FILE");
  // The one point's line has columns of its own (lon,lat,height or row,col): no header names them.
  command->add_flag("--header", request.point.header, "with --points (only): a CSV header line first")->needs(points);
  command->add_flag("--json", request.point.json, "one JSON object a point, with the same names, instead of CSV");
  command->add_flag("--zero-based", request.point.zeroBased,
                    "rows and columns are the record's 0-based numbers (0 at the centre of the first pixel) instead "
                    "of the document's own ROW/COL (1 there for Pleiades)");
  command->add_flag("--dimap", request.dimap, "a file named is a DIMAP document whatever it holds");
  return command;
}

CLI::App* AddSceneCommand(CLI::App& app, const char* name, const char* description, const char* operand,
                          const char* operandHelp, Request& request) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option(operand, request.paths, operandHelp)->required()->type_name("PATH");
  command->add_flag("--dimap", request.dimap,
                    "a file named is a DIMAP document whatever it holds, shown to the plug-in under the name it "
                    "expects in a private temporary folder (documents are also known by their content without it)");
  return command;
}

// The options of the commands that run many scenes.
void AddJobs(CLI::App* command, Request& request) {
  command->add_option("-j,--jobs", request.jobs, "scenes run at once (default: the number of cores)")
      ->check(CLI::Range(1u, 1024u))
      ->type_name("N");
  command->add_flag("--follow-links", request.followLinks,
                    "a folder walk follows symbolic links to folders (each folder once: a link back into the walk "
                    "is named, not followed); without it such a link is named as skipped");
}

}  // namespace

// What the catches below do not take (a failure of the options' own set-up, such as std::bad_alloc)
// ends the program through std::terminate.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  const InterruptionWatch interruptions;
  Request request;
  CLI::App app("Loads the Pleiades sensor plug-in as the host application does and runs it on scenes.",
               "pleiades-host");
  app.set_version_flag("--version", std::string("pleiades-host ") + PLEIADES_HOST_VERSION);
  app.add_option("--plugin", request.pluginPath,
                 "the plug-in library to load (default: the file PLEIADES_PLUGIN names, else " PLEIADES_PLUGIN_FILE_NAME
                 " beside this program, else the installed one)")
      ->type_name("PATH");
  app.footer("Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.");
  app.require_subcommand(1);
  app.fallthrough();
  CLI::App* info = AddSceneCommand(
      app, "info", "summary of each scene: validity, metadata, generic parameters", "PATH",
      "images, DIMAP documents, folders (walked for both) and .zip, .tar, .tar.gz archives, mixed", request);
  info->add_flag("--json", request.json,
                 "one JSON document a line for each scene and skipped file: path, document, status, error, "
                 "cause, valid, tree (the whole metadata tree), genericParameters and files (those its document "
                 "names, present or not)");
  info->add_flag("--no-reserved", request.noReserved,
                 "with --json: leave out the tree's reserved... members, which the plug-in never fills");
  info->add_flag("--geometry", request.geometry,
                 "each loaded scene's geometry check (as check --geometry): with --json the member geometry");
  info->add_flag("--summary", request.summary,
                 "the closing summary line (N scenes: L loaded, F failed, ...) on standard error also when it is "
                 "not a terminal");
  AddJobs(info, request);
  CLI::App* check =
      AddSceneCommand(app, "check",
                      "every scene found goes the whole road: validity, metadata, generic parameters; "
                      "folders are walked",
                      "PATH", "images, DIMAP documents, folders and .zip, .tar, .tar.gz archives, mixed", request);
  check->add_flag("-v,--verbose", request.verbose,
                  "name every scene and skipped file, not only those that did not load (--quick: not valid), "
                  "and each file a scene's document names that is missing");
  check->add_flag(
      "--geometry", request.geometry,
      "the sensor model of each loaded (--quick: valid) scene's record re-locates its frame vertices (worst metres and "
      "pixels, at each vertex's height or the best in " +
          std::to_string(static_cast<int>(geometry::kLowestGroundHeight)) + ".." +
          std::to_string(static_cast<int>(geometry::kHighestGroundHeight)) +
          " m) and, when the delivery holds its RPC "
          "model, is compared with it on a grid at three heights; vertices missed by more than 2 pixels or "
          "an RPC difference over 0.05 pixel fail the scene");
  CLI::Option* checkJson = check->add_flag("--json", request.json,
                                           "the JSON lines of info --json (with --geometry: and its member geometry)");
  check
      ->add_flag("--quick", request.quick,
                 "the plug-in's validity test alone (the profile of each document), not the load of its metadata "
                 "and generic parameters")
      ->excludes(checkJson);
  AddJobs(check, request);
  CLI::App* catalog = AddSceneCommand(
      app, "catalog",
      "one record for each scene found (status, satellite, imaging mode, acquisition start and end, incidence and "
      "viewing angles, sun azimuth and elevation, cloud cover, GSD, product and job identifiers, processing level) "
      "with its footprint polygon, as GeoJSON or CSV for a GIS or a spreadsheet",
      "PATH", "images, DIMAP documents, folders and .zip, .tar, .tar.gz archives, mixed", request);
  catalog
      ->add_option("--format", request.format,
                   "geojson: an RFC 7946 FeatureCollection (lon/lat, outer rings counter-clockwise); csv: a header and "
                   "one line a scene, the footprint as WKT in the column WKT (default geojson)")
      ->transform(CLI::IsMember({"geojson", "csv"}, CLI::ignore_case))
      ->type_name("FORMAT");
  AddJobs(catalog, request);
  CLI::App* locate = AddPointCommand(
      app, "locate", "image to ground: the lon, lat (WGS84 degrees) and height seen at a pixel", "ROW", "COL",
      "many points, one a line 'row,col[,height]' (- for standard input); each gives 'row,col,height,lon,lat', or "
      "its input and an error",
      request);
  CLI::App* project = AddPointCommand(
      app, "project", "ground to image: the row and col that see a ground point", "LON", "LAT",
      "many points, one a line 'lon,lat[,height]' (- for standard input); each gives 'lon,lat,height,row,col', or "
      "its input and an error",
      request);
  for (CLI::App* command : {locate, project}) {
    command->footer(
        "Pixel numbers are the document's ROW/COL (for Pleiades 1 at the centre of the first pixel, as its frame "
        "vertices and RPC model number them) unless --zero-based; heights are metres above the WGS84 ellipsoid.");
  }
  CLI::App* view =
      AddSceneCommand(app, "view", "show the support file of a scene", "PATH", "one image or DIMAP document", request);
  view->get_option("PATH")->expected(1);

  try {
    app.parse(argc, argv);
    for (CLI::App* command : {locate, project}) {
      if (!command->parsed()) continue;
      if (request.point.points.has_value() == (request.coordinates.size() == 2)) {
        throw CLI::ValidationError(command->get_name(), "give one point, or --points, not both");
      }
      // nan and inf would pass as numbers and be answered with a misleading reason.
      if (request.point.height && !std::isfinite(*request.point.height))
        throw CLI::ValidationError("--height", "the height must be a finite number");
      for (const double coordinate : request.coordinates) {
        if (!std::isfinite(coordinate))
          throw CLI::ValidationError(command->get_name(), "the point must be finite numbers");
      }
      request.paths = {request.scene};
    }
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kUsageError;
  }

  try {
    const std::filesystem::path pluginPath =
        request.pluginPath.empty() ? DefaultPluginPath(RunningExecutable()) : std::filesystem::path(request.pluginPath);
    const PluginLibrary plugin(pluginPath);
    if (plugin.Exports().instanceSupportsUnicode() != 1) {
      std::fprintf(stderr, "pleiades-host: the plug-in %s does not take wide text\n",
                   TerminalText(pluginPath.string()).c_str());
      return 1;
    }
    CapturePluginPrinting();
    for (const std::string& note : PrepareTemporaryFolders())
      std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(note).c_str());
    const CommandInput input{plugin.Exports(), request.paths, request.dimap, request.jobs, request.followLinks};
    // The geometry check's RPC models need the GDAL part: loaded before the first scene, so that a
    // part that cannot be loaded ends the command once rather than failing every scene. (locate and
    // project load it with their DEM; nothing else needs it.)
    // What GDAL writes to standard error itself follows the program's display rule too.
    gdal_part::ShowMessagesThrough(&TerminalText);
    if ((info->parsed() || check->parsed()) && request.geometry) gdal_part::Get();
    if (info->parsed()) {
      return RunInfo(input, InfoOptions{.json = request.json,
                                        .reserved = !request.noReserved,
                                        .geometry = request.geometry,
                                        .summary = request.summary});
    }
    if (check->parsed())
      return RunCheck(input, CheckOptions{request.verbose, request.geometry, request.json, request.quick});
    if (catalog->parsed()) {
      return RunCatalog(input, request.format == "csv" ? CatalogFormat::kCsv : CatalogFormat::kGeoJson);
    }
    if (locate->parsed() || project->parsed()) {
      request.point.dem = request.dem;
      if (request.coordinates.size() == 2) request.point.point = {request.coordinates[0], request.coordinates[1]};
      return locate->parsed() ? RunLocate(input, request.point) : RunProject(input, request.point);
    }
    return RunView(input);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }
}
