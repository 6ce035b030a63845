// pleiades-host: loads the Pleiades sensor plug-in the way the host application does and runs it on
// scenes. Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/gdal_part/gdal_part.h"
#include "host/geometry/heights.h"
#include "host/plugin_loader/plugin_library.h"
#include "host/program/commands.h"
#include "host/program/interruption.h"
#include "host/program/number_text.h"
#include "host/program/private_folder.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

// Declares the whole command line with CLI11, lets parsing fill one Request, then hands the chosen
// command to its Run function, whose return value is the exit status. The helpers before main only
// declare options or turn text into values; the options write straight into the Request, and what
// an option alone cannot check is checked right after the parse. Work is split over two try
// blocks: what fails in the first is a usage error and ends with this status, what fails in the
// second (finding and loading the plug-in, reading a refinement, running the command) ends with 1.
// A refinement file and the GDAL part of a geometry check are loaded before the command that needs
// them starts.
constexpr int kUsageError = 2;

// Reads the link /proc/self/exe, which Linux points at the running program's file, so a program
// started through a symbolic link still gives its real place. The error_code form reports a
// failure (no /proc mounted, say) without throwing, and the caller then has the environment
// variable alone to go by.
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
  // A variable set to nothing counts as not set. Any other value is returned as it stands, without
  // a look at whether a file is there, so a mistyped path does not quietly lead to another
  // plug-in.
  const char* named = std::getenv("PLEIADES_PLUGIN");
  if (named != nullptr && *named != '\0') return named;
  std::string looked = "PLEIADES_PLUGIN (not set)";
  if (executable) {
    // With an error code to fill, is_regular_file answers false where it would otherwise throw, so
    // a place that cannot be examined counts as a miss and the search goes on to the next.
    std::error_code ignored;
    const std::filesystem::path folder = executable->parent_path();
    // Tried in this order, so the plug-in next to the program wins over an installed one.
    // lexically_normal folds any ".." out of the joined path by its text alone, which keeps the
    // path short in the message below.
    for (const std::filesystem::path& candidate :
         {folder / PLEIADES_PLUGIN_FILE_NAME, (folder / PLEIADES_INSTALLED_PLUGIN).lexically_normal()}) {
      // Symbolic links are followed here: a link to a library file is accepted, a folder of that
      // name is not. Each miss is added to the text that the exception carries.
      if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
      looked += ", " + candidate.string();
    }
  } else {
    looked += ", nothing beside the program (its own path is unknown)";
  }
  // Reached only when every place failed. main calls this inside its second try block, so the
  // command ends with status 1, not as a usage error.
  throw std::runtime_error("no plug-in found; looked at " + looked + "; name one with --plugin or PLEIADES_PLUGIN");
}

// hardware_concurrency may return 0 when the number is not known; the maximum turns that into one
// job. A machine reporting 8 gives 8.
unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Where the options of all commands land. The commands share members (json, dimap, refinement and
// others), which works because exactly one command is accepted in a run. The initial values here
// are the defaults: no option declares one of its own, so changing a default means changing it
// here and in the help text.
struct Request {
  std::string pluginPath;
  // The commands that take many scenes, and view, fill this while parsing. Those of one scene fill
  // scene instead, and main copies it here afterwards, so that every command finds its operands in
  // one place.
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
  // Holds no value or exactly two, and its size is how main tells whether a point was given on the
  // command line.
  std::vector<double> coordinates;  // locate: ROW COL; project: LON LAT
  std::string dem;
  std::filesystem::path scene;
  // rpc
  std::string heights;  // --heights MIN,MAX
  // Kept as text during parsing and turned into the enum of the RpcOptions only when rpc is run.
  std::string rpcFormat = "gdal";
  RpcOptions rpc;
  std::string pixels = kPixelNumberings[0].name;  // --pixels
  bool zeroBased = false;                         // --zero-based, the same as --pixels zero-based
  std::string refinement;                         // --refinement FILE
  RefineOptions refine;
  std::string model = "shift";  // refine --model
  RefractionChoice refraction = RefractionChoice::kAuto;
};

// rpc --heights MIN,MAX: two finite numbers, the first the lower. Throws CLI::ValidationError.
std::array<double, 2> HeightRangeOf(const std::string& text) {
  // Splits at the first comma: "-100,2500" gives -100 and 2500. Without a comma both values stay
  // empty and the text is refused below.
  const size_t comma = text.find(',');
  const std::optional<double> low = comma == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, comma));
  const std::optional<double> high = comma == std::string::npos ? std::nullopt : ParseNumber(text.substr(comma + 1));
  // The tests run left to right, so neither value is read before it is known to exist. Infinities
  // are refused by name, because -inf,inf would pass the order test; equal ends such as 500,500
  // fail it. The exception is a CLI::ParseError, so main reports it as it does any other usage
  // error.
  if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high) || !(*low < *high))
    throw CLI::ValidationError("--heights", "give MIN,MAX: two numbers of metres, MIN below MAX");
  return {*low, *high};
}

// --pixels, as its one table of numberings names them; and the file of --refinement.
CLI::Option* AddPixels(CLI::App* command, Request& request) {
  // The accepted names are taken from the table itself, so a numbering added there is accepted
  // here with no further change. The option is returned for callers that must set it against
  // another one.
  std::vector<std::string> names;
  for (const PixelNumberingRule& rule : kPixelNumberings) names.emplace_back(rule.name);
  return command->add_option("--pixels", request.pixels, PixelNumberingHelp())
      ->check(CLI::IsMember(names))
      ->type_name("NUMBERING");
}

// A command of one scene (locate, project, rpc, refine): its operand SCENE, the one path of the
// command's input.
CLI::App* AddOneSceneCommand(CLI::App& app, const char* name, const char* description, Request& request) {
  // The path goes to request.scene, not to request.paths, so a command built with this helper must
  // also be in main's list of commands whose scene is copied to paths after the parse. Left out of
  // it, the command would run with no path.
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("SCENE", request.scene, "one image or DIMAP document of a scene")->required()->type_name("PATH");
  return command;
}

// locate and project: a scene, one point or --points, heights and numbering.
CLI::App* AddPointCommand(CLI::App& app, const char* name, const char* description, const char* first,
                          const char* second, const char* pointsHelp, Request& request) {
  // SCENE is declared first and the point second, and CLI11 fills operands in the order they were
  // declared: "locate SCENE 10 20" gives the scene, then row 10 and column 20.
  CLI::App* command = AddOneSceneCommand(app, name, description, request);
  // A name without dashes makes this an operand, called ROW_COL or LON_LAT in the help. It is not
  // marked as required, since --points may stand in its place; main checks after the parse that
  // one of the two was given, and not both.
  CLI::Option* point = command
                           ->add_option(std::string(first) + "_" + second, request.coordinates,
                                        std::string("the point: ") + first + " " + second)
                           ->expected(2)
                           ->type_name("NUMBER");
  (void)point;
  // The target is an optional, so a height that was not given stays distinct from a given 0. The
  // option is kept in a variable for --dem to exclude.
  CLI::Option* height = command
                            ->add_option("--height", request.point.height,
                                         "height of the point(s) in metres above the WGS84 ellipsoid (default 0)")
                            ->type_name("H");
  // The DEM and a constant height are two sources for the same value, so only one may be named. A
  // height written in a line of the points list still goes before either of them: Answer asks the
  // source only where the line has none.
  command
      ->add_option("--dem", request.dem,
                   "heights from this DEM raster (any GDAL opens, in its own coordinate system; heights above a "
                   "geoid it names are made ellipsoidal)")
      ->type_name("FILE")
      ->excludes(height);
  CLI::Option* points = command->add_option("--points", request.point.points, pointsHelp)->type_name("FILE");
  // The one point's line has columns of its own (lon,lat,height or row,col): no header names them.
  command->add_flag("--header", request.point.header, "with --points (only): a CSV header line first")->needs(points);
  // With this flag PointWriter writes no header even when --header is given, as each object names
  // its own values.
  command->add_flag("--json", request.point.json, "one JSON object a point, with the same names, instead of CSV");
  CLI::Option* pixels = AddPixels(command, request);
  // Both options choose the numbering, so giving both is refused, even when they agree. That lets
  // main take this flag without comparing it with --pixels.
  command
      ->add_flag("--zero-based", request.zeroBased,
                 "rows and columns are the record's 0-based numbers (0 at the centre of the first pixel) instead "
                 "of the document's own ROW/COL (1 there for Pleiades): the same as --pixels zero-based")
      ->excludes(pixels);
  // The two commands use a refinement in opposite directions, which the help text has to say. The
  // name is compared as a string_view, so by its characters; comparing the bare pointers would
  // compare addresses.
  command
      ->add_option("--refinement", request.refinement,
                   std::string("the model refined by this file of refine --output, made for this scene (") +
                       (std::string_view(name) == "locate" ? "a pixel is the measured one, turned back into the model's"
                                                           : "the model's pixel is corrected") +
                       ")")
      ->type_name("FILE");
  command->add_flag("--dimap", request.dimap, "a file named is a DIMAP document whatever it holds");
  return command;
}

// The target is a vector, so the operand takes one path or more, and none at all is a usage error.
// The command is returned so that the caller can add its own options or, as view does, narrow the
// operand to one path.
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
  // Zero is refused, and so is anything over 1024. The range is applied to what is typed; the
  // default taken from the number of cores does not pass through it.
  command->add_option("-j,--jobs", request.jobs, "scenes run at once (default: the number of cores)")
      ->check(CLI::Range(1u, 1024u))
      ->type_name("N");
  command->add_flag("--follow-links", request.followLinks,
                    "a folder walk follows symbolic links to folders (each folder once: a link back into the walk "
                    "is named, not followed); without it such a link is named as skipped");
}

// --refraction, on each command whose geometry may bend its lines of sight: its values said once.
CLI::Option* AddRefractionOption(CLI::App* command, RefractionChoice& choice) {
  // Static because the callback below runs during app.parse, long after this function has
  // returned. The callback holds choice by reference as well, so the caller's variable must live
  // until the parse is over.
  static const std::map<std::string, RefractionChoice> kValues = {
      {"auto", RefractionChoice::kAuto}, {"on", RefractionChoice::kOn}, {"off", RefractionChoice::kOff}};
  // The transform runs before the callback and replaces what was typed by the spelling in its
  // list: "ON" arrives as "on", and at() finds it. The list and the keys of the map must therefore
  // agree. A value in the list alone would make at() throw std::out_of_range, which is no
  // CLI::ParseError and so would pass the catch around the parse.
  return command
      ->add_option_function<std::string>(
          "--refraction", [&choice](const std::string& value) { choice = kValues.at(value); },
          "atmospheric refraction of the lines of sight: auto (the default) applies it where the document "
          "says its products were made with it (ATMOSPHERIC_REFRACTION_SETTING_RPC, else "
          "ATMOSPHERIC_REFRACTION_SETTING, true: the Pleiades Neo documents do, the Pleiades ones say "
          "nothing), on and off whatever it says")
      ->transform(CLI::IsMember({"auto", "on", "off"}, CLI::ignore_case))
      ->type_name("CHOICE");
}

}  // namespace

// What the catches below do not take (a failure of the options' own set-up, such as std::bad_alloc)
// ends the program through std::terminate.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  // The first local of main and so the last destroyed: it is there for the parse, the loading of
  // the plug-in and the whole command.
  const InterruptionWatch interruptions;
  // Declared before app because the options keep references to its members and write through them
  // in app.parse.
  Request request;
  CLI::App app("Loads the Pleiades sensor plug-in as the host application does and runs it on scenes.",
               "pleiades-host");
  app.set_version_flag("--version", std::string("pleiades-host ") + PLEIADES_HOST_VERSION);
  app.add_option("--plugin", request.pluginPath,
                 "the plug-in library to load (default: the file PLEIADES_PLUGIN names, else " PLEIADES_PLUGIN_FILE_NAME
                 " beside this program, else the installed one)")
      ->type_name("PATH");
  app.footer("Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.");
  // A usage error quotes what was typed (a file name, say): shown on a terminal as every name is.
  app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
    // CLI11's simple message starts with the error's own text and adds lines of its own, such as
    // the hint about the help. Only the first part can hold what the user typed, so only that part
    // goes through TerminalText and the rest keeps its line breaks. Should the message not start
    // that way, the whole of it goes through.
    const std::string text = CLI::FailureMessage::simple(failed, error);
    const std::string quoted = error.what();
    return text.starts_with(quoted) ? TerminalText(quoted) + text.substr(quoted.size()) : TerminalText(text);
  });
  // Exactly one command: none is an error. The dispatch at the end of main relies on this, as it
  // takes view for granted once the others are ruled out.
  app.require_subcommand(1);
  // Lets an option of the program follow the command, as in "info --plugin FILE SCENE". A
  // subcommand copies this setting from its parent when it is added, so the call has to come
  // before the commands below.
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
  // Kept so that --refraction can require it: without the geometry check info bends no line of
  // sight, and the choice would be silently without effect.
  CLI::Option* infoGeometry =
      info->add_flag("--geometry", request.geometry,
                     "each loaded scene's geometry check (as check --geometry): with --json the member geometry");
  AddRefractionOption(info, request.refraction)->needs(infoGeometry);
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
  // The two heights are cast to int because std::to_string writes a double with six decimals,
  // which would clutter the help text.
  CLI::Option* checkGeometry = check->add_flag(
      "--geometry", request.geometry,
      "the sensor model of each loaded (--quick: valid) scene's record re-locates its frame vertices (worst metres and "
      "pixels, at each vertex's height or the best in " +
          std::to_string(static_cast<int>(geometry::kLowestGroundHeight)) + ".." +
          std::to_string(static_cast<int>(geometry::kHighestGroundHeight)) +
          " m) and, when the delivery holds its RPC "
          "model, is compared with it on a grid at three heights; vertices missed by more than 2 pixels or "
          "an RPC difference over 0.05 pixel fail the scene");
  AddRefractionOption(check, request.refraction)->needs(checkGeometry);
  CLI::Option* checkJson = check->add_flag("--json", request.json,
                                           "the JSON lines of info --json (with --geometry: and its member geometry)");
  // The quick check reads no metadata tree and no generic parameters, which the JSON lines report,
  // so the two flags exclude each other.
  check
      ->add_flag("--quick", request.quick,
                 "the plug-in's validity test alone (the profile of each document), not the load of its metadata "
                 "and generic parameters")
      ->excludes(checkJson);
  check
      ->add_option("--refinement", request.refinement,
                   "with --geometry: each scene's model refined by this file of refine --output; a scene it was "
                   "not made for fails the check")
      ->type_name("FILE")
      ->needs(check->get_option("--geometry"));
  AddJobs(check, request);
  CLI::App* catalog = AddSceneCommand(
      app, "catalog",
      "one record for each scene found (status, satellite, imaging mode, acquisition start and end, incidence and "
      "viewing angles, sun azimuth and elevation, cloud cover, GSD, product and job identifiers, processing level) "
      "with its footprint polygon, as GeoJSON or CSV for a GIS or a spreadsheet",
      "PATH", "images, DIMAP documents, folders and .zip, .tar, .tar.gz archives, mixed", request);
  // The transform stores the spelling of the list whatever the case typed ("CSV" becomes "csv"),
  // so main can compare with a plain ==.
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
  // Both commands were built by the same helper and write to the same Request members; what they
  // share beyond that helper is added here once.
  for (CLI::App* command : {locate, project}) {
    AddRefractionOption(command, request.refraction);
    command->footer(
        "Pixel numbers are in the --pixels numbering, by default the document's ROW/COL (for Pleiades 1 at the centre "
        "of the first pixel, as its frame vertices and RPC model number them); heights are metres above the WGS84 "
        "ellipsoid.");
  }
  CLI::App* rpc = AddOneSceneCommand(
      app, "rpc",
      "an RPC00B fitted to the scene's sensor model over the whole image and a height range, written where GIS "
      "tools read it; the fit's worst and rms residuals on an independent check grid go to standard error",
      request);
  // Taken as text, since the two numbers are only valid together. HeightRangeOf reads them after
  // the parse, and only for rpc.
  rpc->add_option("--heights", request.heights,
                  "the heights the RPC covers, metres above the WGS84 ellipsoid (default: the frame vertices' "
                  "heights H where the document gives them, else the heights that fit them best as check --geometry "
                  "fits them, else 0 m; from the lowest less 1000 m to the highest plus 1000 m, in whole metres)")
      ->type_name("MIN,MAX");
  rpc->add_option("--format", request.rpcFormat,
                  "gdal: GDAL's RPC text file beside each image file the document names (IMG_..._R1C2_RPC.TXT), each "
                  "in its own tile's pixels as GDAL numbers them; dimap: an RPC document in the ground segment's "
                  "layout (RPC_*.XML), in its profile's numbering; json: coefficients, numbering, residuals "
                  "(default gdal)")
      ->transform(CLI::IsMember({"gdal", "dimap", "json"}, CLI::ignore_case))
      ->type_name("FORMAT");
  rpc->add_option("--output", request.rpc.output,
                  "gdal: the folder the RPC files go to instead of beside the images (needed for a scene in an "
                  "archive); dimap, json: the file, or a folder for the name RPC_... of the document (default: "
                  "standard output). Files of the name are replaced, never a file the document names")
      ->type_name("PATH");
  rpc->add_option("--refinement", request.refinement,
                  "the RPC of the model refined by this file of refine --output, made for this scene: it carries the "
                  "correction, and answers as locate --refinement and project --refinement do")
      ->type_name("FILE");
  rpc->add_flag("--dimap", request.dimap, "a file named is a DIMAP document whatever it holds");
  AddRefractionOption(rpc, request.refraction);
  rpc->footer(
      "ERR_BIAS and ERR_RAND (metres) hold the fit's own error on its check grid, how closely the RPC follows the "
      "model, not the model's accuracy on the ground. GDAL 3.6 takes height 0 unless told: give gdaltransform and "
      "gdalwarp -to RPC_HEIGHT=H or -to RPC_DEM=FILE.");
  CLI::App* refine = AddOneSceneCommand(
      app, "refine",
      "an image-space correction of a scene's model fitted on ground control points: each point's residuals "
      "before and after it, the parameters, outliers, check points; the file --refinement takes",
      request);
  refine
      ->add_option("--gcps", request.refine.gcps,
                   "the ground control points, one a line 'id,row,col,x,y,z' (commas, blanks or tabs between; a first "
                   "line without numbers is a header; - for standard input)")
      ->required()
      ->type_name("FILE");
  // A check, not a transform: the name must be typed in lower case, and "Affine" is a usage error.
  refine
      ->add_option("--model", request.model,
                   "shift: row' = row + a0, col' = col + b0; affine: row' = row + a0 + a1 row + a2 col, col' = col + "
                   "b0 + b1 row + b2 col (the model's pixel to the measured one, record's 0-based pixels; default "
                   "shift)")
      ->check(CLI::IsMember({"shift", "affine"}))
      ->type_name("MODEL");
  CLI::Option* checkFile = refine
                               ->add_option("--check", request.refine.check,
                                            "check points, in the layout of --gcps: reported apart, never fitted")
                               ->type_name("FILE");
  // With N = 5 the points 5, 10, 15 and so on are held out. The range starts at 2 because 1 would
  // hold out every point and leave nothing to fit. A file given with --check is the other source
  // of check points, so the two exclude each other.
  refine
      ->add_option("--holdout", request.refine.holdout,
                   "every N-th point of --gcps (the N-th, the 2N-th, ...) is a check point, never fitted")
      ->check(CLI::Range(2u, 1000000u))
      ->type_name("N")
      ->excludes(checkFile);
  AddPixels(refine, request);
  refine
      ->add_option("--gcp-crs", request.refine.groundSystem,
                   "the coordinate system of the points' x, y, z, any PROJ knows, easting or longitude first (default "
                   "EPSG:4979: lon, lat, height above the WGS84 ellipsoid; EPSG:4978: geocentric; with a vertical "
                   "part, such as EPSG:4326+5773, heights above a geoid are made ellipsoidal)")
      ->type_name("CRS");
  refine->add_flag("--keep-outliers", request.refine.keepOutliers,
                   "the points flagged as outliers stay in the fit (by default the correction kept is a second fit "
                   "without them)");
  refine->add_flag("--json", request.refine.json, "one JSON object, the one --output writes, instead of the tables");
  refine->add_option("--output", request.refine.output, "writes the refinement file, for --refinement")
      ->type_name("FILE");
  refine->add_flag("--dimap", request.dimap, "a file named is a DIMAP document whatever it holds");
  AddRefractionOption(refine, request.refraction);
  refine->footer(
      "A residual is the measured pixel less the model's, in pixels, and in metres the horizontal distance from the "
      "point to where its measured pixel locates at its height. Outliers: a residual above 3 x 1.4826 x the median "
      "residual of the points not flagged (and above 0.1 pixel), against their fit, repeated until the flags hold.");
  CLI::App* view =
      AddSceneCommand(app, "view", "show the support file of a scene", "PATH", "one image or DIMAP document", request);
  // The shared helper lets the operand take many paths; view shows one scene, so a second path
  // becomes a usage error.
  view->get_option("PATH")->expected(1);

  // The checks after app.parse stay in this block on purpose: they throw CLI's own exceptions, so
  // a wrong combination of options is reported and ends with the same status as a wrong option.
  try {
    app.parse(argc, argv);
    for (CLI::App* command : {locate, project}) {
      if (!command->parsed()) continue;
      // True when both sources of points are given or neither is. With --points alone it compares
      // true with false and passes, as does a single point, false with true. Run relies on this:
      // it reads options.point without a test whenever there is no list.
      if (request.point.points.has_value() == (request.coordinates.size() == 2)) {
        throw CLI::ValidationError(command->get_name(), "give one point, or --points, not both");
      }
      // nan and inf would pass as numbers and be answered with a misleading reason.
      if (request.point.height && !std::isfinite(*request.point.height))
        throw CLI::ValidationError("--height", "the height must be a finite number");
      // With --points there are no coordinates and the loop does nothing. The points of a list are
      // tested one by one in Answer, where a bad one costs its own line and not the command.
      for (const double coordinate : request.coordinates) {
        if (!std::isfinite(coordinate))
          throw CLI::ValidationError(command->get_name(), "the point must be finite numbers");
      }
    }
    // An empty text counts as not given and leaves the choice of the heights to the command.
    if (rpc->parsed() && !request.heights.empty()) request.rpc.heights = HeightRangeOf(request.heights);
    // From here on the one-scene commands look like the others: Run, for one, takes its scene from
    // input.paths.front(). This must come before the CommandInput is built.
    for (CLI::App* command : {locate, project, rpc, refine}) {
      if (command->parsed()) request.paths = {request.scene};
    }
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive here as exceptions. app.exit prints the text and returns 0
    // for them, and for a real error a code of CLI11's own (105 for a failed validation), which is
    // replaced by the documented 2.
    return app.exit(error) == 0 ? 0 : kUsageError;
  }

  try {
    const std::filesystem::path pluginPath =
        request.pluginPath.empty() ? DefaultPluginPath(RunningExecutable()) : std::filesystem::path(request.pluginPath);
    // Must outlive the command: the input below carries its exports. As a local of this block it
    // stays until the return value of the Run function has been computed.
    const PluginLibrary plugin(pluginPath);
    // Only the answer 1 is accepted; any other number ends the program before a scene is touched.
    if (plugin.Exports().instanceSupportsUnicode() != 1) {
      std::fprintf(stderr, "pleiades-host: the plug-in %s does not take wide text\n",
                   TerminalText(pluginPath.string()).c_str());
      return 1;
    }
    CapturePluginPrinting();
    // The notes inform and do not stop the command, which goes on after them.
    for (const std::string& note : PrepareTemporaryFolders())
      std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(note).c_str());
    const CommandInput input{plugin.Exports(), request.paths,       request.dimap,
                             request.jobs,     request.followLinks, request.refraction};
    // The geometry check's RPC models need the GDAL part: loaded before the first scene, so that a
    // part that cannot be loaded ends the command once rather than failing every scene. (locate and
    // project load it with their DEM; nothing else needs it.)
    // What GDAL writes to standard error itself follows the program's display rule too.
    gdal_part::ShowMessagesThrough(&TerminalText);
    if ((info->parsed() || check->parsed()) && request.geometry) gdal_part::Get();
    // Dispatched ahead of the refinement and the numbering, since info has no option for either.
    if (info->parsed()) {
      // The flag asks for members to be left out while the option says whether to keep them, hence
      // the negation.
      return RunInfo(input, InfoOptions{.json = request.json,
                                        .reserved = !request.noReserved,
                                        .geometry = request.geometry,
                                        .summary = request.summary});
    }
    // A refinement file is read before the first scene: one that cannot be used ends the command at once.
    std::shared_ptr<const Refinement> refinement;
    // Stays null when no file was named, which is how the commands tell that there is no
    // refinement. A file that cannot be used ends with status 1, as its content is judged here and
    // not in the parse.
    if (!request.refinement.empty())
      refinement = std::make_shared<const Refinement>(ReadRefinement(request.refinement));
    // The name has either passed the check against the table or is the default, the table's first
    // name, so the lookup should find it. If it did not, value() would throw into the catch below.
    const PixelNumbering pixels =
        request.zeroBased ? PixelNumbering::kZeroBased : PixelNumberingNamed(request.pixels).value();
    if (check->parsed()) {
      // Initialised by position: the first four are all bool, so a change in their order in
      // CheckOptions would still compile and swap their meanings.
      return RunCheck(input, CheckOptions{request.verbose, request.geometry, request.json, request.quick, refinement});
    }
    if (catalog->parsed()) {
      return RunCatalog(input, request.format == "csv" ? CatalogFormat::kCsv : CatalogFormat::kGeoJson);
    }
    if (locate->parsed() || project->parsed()) {
      request.point.dem = request.dem;
      request.point.pixels = pixels;
      request.point.refinement = refinement;
      // In list mode the point stays unset and Run does not look at it. Otherwise the pair keeps
      // the order typed, row and column for locate, longitude and latitude for project.
      if (request.coordinates.size() == 2) request.point.point = {request.coordinates[0], request.coordinates[1]};
      return locate->parsed() ? RunLocate(input, request.point) : RunProject(input, request.point);
    }
    if (rpc->parsed()) {
      // The transform on --format let through only three spellings, so what is neither dimap nor
      // json is gdal.
      request.rpc.format = request.rpcFormat == "dimap"  ? RpcFormat::kDimap
                           : request.rpcFormat == "json" ? RpcFormat::kJson
                                                         : RpcFormat::kGdal;
      request.rpc.refinement = refinement;
      return RunRpc(input, request.rpc);
    }
    if (refine->parsed()) {
      request.refine.pixels = pixels;
      request.refine.model =
          request.model == "affine" ? geometry::CorrectionModel::kAffine : geometry::CorrectionModel::kShift;
      return RunRefine(input, request.refine);
    }
    // No test is needed: one command was required and every other one has returned by now. A new
    // command needs its branch above this line, or it would run as view.
    return RunView(input);
  } catch (const std::exception& error) {
    // Takes any standard exception from the plug-in's search and loading, the refinement file or
    // the command itself. The message may quote file names, so it passes through TerminalText like
    // the others.
    std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }
}
