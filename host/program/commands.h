// The commands of pleiades-host. Each returns the program's exit status: 0 when everything
// succeeded, 1 when a scene failed (the cause goes to standard error), or the interruption status.
#ifndef PLEIADES_HOST_PROGRAM_COMMANDS_H
#define PLEIADES_HOST_PROGRAM_COMMANDS_H

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/correction_fit.h"
#include "host/plugin_loader/plugin_library.h"
#include "host/program/pixel_numbering.h"
#include "host/program/refinement_file.h"
#include "host/program/scene_geometry.h"

struct GroundControlList;

struct CommandInput {
  const PluginExports& plugin;
  std::vector<std::filesystem::path> paths;  // images, DIMAP documents and folders, mixed
  bool dimapDocuments = false;               // a file named is a DIMAP document whatever it holds
  unsigned jobs = 1;                         // scenes run at once
  bool followLinks = false;                  // a walk follows links to folders
  // Whether the geometry (locate, project, check and info --geometry) applies atmospheric refraction.
  RefractionChoice refraction = RefractionChoice::kAuto;
};

// What catalog writes: a GeoJSON FeatureCollection, or CSV with the footprint as WKT.
enum class CatalogFormat { kNone, kGeoJson, kCsv };

struct InfoOptions {
  bool json = false;
  bool reserved = true;     // the JSON keeps the tree's never-filled reserved... members
  bool geometry = false;    // each loaded scene's geometry check (the JSON's geometry member)
  bool incomplete = false;  // check --json: a loaded scene whose document names a missing tile is incomplete
  bool summary = false;     // the closing summary line on standard error also when it is no terminal
  CatalogFormat catalog = CatalogFormat::kNone;    // a catalog of the scenes instead of their summaries
  std::shared_ptr<const Refinement> refinement{};  // with geometry: the refinement of --refinement (null: none)
};

struct CheckOptions {
  bool verbose = false;   // name every scene and skipped file, not only those that did not load
  bool geometry = false;  // each loaded (--quick: valid) scene's geometry check; failing it fails the check
  bool json = false;      // the JSON lines of info --json instead
  bool quick = false;     // the validity test alone, not the whole road
  std::shared_ptr<const Refinement> refinement{};  // with geometry: the refinement of --refinement (null: none)
};

// Summary (or one JSON document a line) of each scene and skipped file, in the order found; on a
// terminal a progress bar and a closing summary line on standard error.
int RunInfo(const CommandInput& input, const InfoOptions& options);
// One record for each scene (skipped files and duplicates are left out), in the order found, in a catalog's format.
int RunCatalog(const CommandInput& input, CatalogFormat format);
// The whole road of every scene found (the validity test alone with quick), with a summary of
// loaded, failed (by cause), invalid, unreadable and skipped (with quick: valid in place of the two
// first).
int RunCheck(const CommandInput& input, const CheckOptions& options);
// Shows the support file of the one scene given.
int RunView(const CommandInput& input);

// locate and project: one scene (input.paths[0]) and one point, or many from a file.
struct PointOptions {
  std::optional<std::array<double, 2>> point;         // ROW COL (locate) or LON LAT (project)
  std::optional<double> height;                       // --height; 0 when neither it nor a DEM is given
  std::filesystem::path dem;                          // --dem; empty: none
  std::optional<std::string> points;                  // --points FILE, "-" for standard input
  bool header = false;                                // a header line before the CSV lines (with points only)
  bool json = false;                                  // one JSON object a point instead of CSV
  PixelNumbering pixels = PixelNumbering::kDocument;  // --pixels (--zero-based)
  std::shared_ptr<const Refinement> refinement{};     // --refinement (null: none)
};
// Image to ground of each point: lon, lat, height.
int RunLocate(const CommandInput& input, const PointOptions& options);
// Ground to image of each point: row, col.
int RunProject(const CommandInput& input, const PointOptions& options);

// rpc: an RPC00B fitted to one scene's model (input.paths[0]), written as GDAL's RPC text file
// beside each image file its document names, as a DIMAP RPC document, or as JSON.
enum class RpcFormat { kGdal, kDimap, kJson };
struct RpcOptions {
  std::optional<std::array<double, 2>> heights;  // --heights MIN,MAX; nothing: the scene's located heights +-1000 m
  RpcFormat format = RpcFormat::kGdal;
  std::filesystem::path output;  // --output; empty: beside the tiles (gdal), standard output (dimap, json)
  std::shared_ptr<const Refinement> refinement;  // --refinement: the RPC of the refined model; null: none
};
int RunRpc(const CommandInput& input, const RpcOptions& options);

// refine: one scene (input.paths[0]) and its ground control points.
struct RefineOptions {
  std::string gcps;                  // --gcps FILE, "-" for standard input
  std::optional<std::string> check;  // --check FILE: check points, never fitted
  unsigned holdout = 0;              // --holdout N: every N-th point held out (0: none)
  geometry::CorrectionModel model = geometry::CorrectionModel::kShift;  // --model
  PixelNumbering pixels = PixelNumbering::kDocument;                    // --pixels of the points' rows and columns
  std::string groundSystem = "EPSG:4979";                               // --gcp-crs
  bool keepOutliers = false;                    // --keep-outliers: flagged points stay in the fit
  bool json = false;                            // one JSON object instead of the tables
  std::optional<std::filesystem::path> output;  // --output: the refinement file
};
// Fits an image-space correction of the scene's model on the points and reports it; writes it.
int RunRefine(const CommandInput& input, const RefineOptions& options);
// RunRefine's work on the scene once its lists are read: the points placed through the model, the
// fit, the outlier rule, the report given to write (for the command, interruption.h's WriteLines on
// standard output; write says whether all of it went out), the refinement file. named: the path the
// user named the scene by (its pixel numbering); check: null for none. Apart so that the benchmark
// times refine's own work without the plug-in's road.
using ReportWriter = std::function<bool(std::string_view text)>;
int RefineScene(const SceneGeometry& scene, const std::filesystem::path& named, const RefineOptions& options,
                const GroundControlList& gcps, const GroundControlList* check, const ReportWriter& write);

#endif  // PLEIADES_HOST_PROGRAM_COMMANDS_H
