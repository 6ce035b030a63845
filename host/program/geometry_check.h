// The geometry check of one scene: the record's model re-locates the document's own frame vertices,
// and, when the delivery holds the scene's RPC model, the two models are compared on a grid of image
// points at three heights.
#ifndef PLEIADES_HOST_PROGRAM_GEOMETRY_CHECK_H
#define PLEIADES_HOST_PROGRAM_GEOMETRY_CHECK_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/geometry/located_point.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/refinement_file.h"
#include "host/program/scene_geometry.h"
#include "host/program/scene_target.h"

// Past these a scene fails the check: vertices missing by more than two pixels (real documents reach
// 0.3-0.8), or record and RPC model apart by more than 0.05 pixel anywhere on the grid (a correct
// model agrees with a real scene's RPC to about 0.003; a constant 0.5 or 1 is a numbering mistake).
inline constexpr double kVertexLimitPixels = 2.0;
inline constexpr double kRpcLimitPixels = 0.05;

struct VertexResidual {
  DocumentVertex vertex;
  geometry::LocatedPointFit fit;
};

struct RpcComparison {
  std::filesystem::path path;
  double heights[3] = {};                   // the grid's heights, metres above the ellipsoid
  int points = 0;                           // image points compared, over the three heights
  double meanLine = 0.0, meanSample = 0.0;  // mean of RPC minus record, pixels
  double spreadPixels = 0.0;                // root mean square distance of the differences from their mean
  double worstPixels = 0.0;                 // the largest difference
};

struct GeometryReport {
  // why there is no check at all (the record makes no model, the refinement was made for another
  // scene); "" otherwise
  std::string error;
  std::optional<std::filesystem::path> refinement;  // the refinement of the model the RPC model is held to
  std::vector<VertexResidual> vertices;
  std::string verticesError;  // why the vertices could not be re-located; "" otherwise
  double worstMetres = 0.0, worstPixels = 0.0;
  std::optional<RpcComparison> rpc;
  std::string rpcError;  // the RPC model the delivery holds could not be compared; "" otherwise

  // What failed, one text each (the numbers and the limits); empty when the geometry holds.
  std::vector<std::string> Failures() const;
};

// In: a road that got to its generic parameters, the scene's DIMAP document (empty when unknown),
// whether the model applies refraction, a refinement of its model (null: none). Out: its geometry
// check. With a refinement (which must have been made for the scene), the RPC model is compared with
// the refined model; the frame vertices, numbers of the document's own model, are re-located by the
// record's model as without one.
GeometryReport CheckSceneGeometry(const SceneRoad& road, const DeliveryFile& document, RefractionChoice refraction,
                                  const Refinement* refinement = nullptr);

// The report as text: one line of vertices, one of the RPC model when there is one, each indented by
// two and without a line end at the end; names and messages as a terminal shows them (shown_names.h).
std::string GeometryText(const GeometryReport& report);

// The report as the JSON member geometry of info --json.
nlohmann::ordered_json GeometryJson(const GeometryReport& report);

// The geometry check of one scene that check found valid: the road to its generic parameters as info
// takes it, then CheckSceneGeometry.
struct SceneGeometryCheck {
  std::string roadFailure;  // the road did not get there: the host's words and the plug-in's report
  GeometryReport report;
  std::vector<std::string> printed;  // what the plug-in printed meanwhile
  bool Failed() const { return !roadFailure.empty() || !report.Failures().empty(); }
};
SceneGeometryCheck RunGeometryCheck(const PluginExports& plugin, const SceneTarget& target,
                                    const DeliveryFile& document, bool documentByImage, RefractionChoice refraction,
                                    const Refinement* refinement = nullptr);

#endif  // PLEIADES_HOST_PROGRAM_GEOMETRY_CHECK_H
