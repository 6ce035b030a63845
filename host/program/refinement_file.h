// The refinement file: what refine --output writes and what locate, project, check --geometry (and
// rpc) take with --refinement FILE. One JSON object (host/program/refinement.schema.json) whose first
// members say what it is and what it applies to:
//   format "pleiades-host refinement", version 1,
//   scene {productId, documentSha256, document}: the scene it was made for,
//   numbering "zero-based": the correction's pixels are the record's 0-based numbers,
//   model "shift" or "affine", correction {a0, a1, a2, b0, b1, b2} (host/geometry/image_correction.h);
// refine writes its figures after them (the same object as refine --json). A file made for another
// scene (another product id, or a document whose SHA-256 differs) is refused.
#ifndef PLEIADES_HOST_PROGRAM_REFINEMENT_FILE_H
#define PLEIADES_HOST_PROGRAM_REFINEMENT_FILE_H

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "host/geometry/correction_fit.h"
#include "host/geometry/image_correction.h"
#include "host/program/scene_geometry.h"

inline constexpr char kRefinementFormat[] = "pleiades-host refinement";
// How far beyond the image's edges (pixels) the model's pixel of a refined one may lie, and the
// model's answer be taken, when the refined pixel lies inside: more than a scene's bias. (The
// record's samples reach about two rows beyond the image: a row past them has no answer.)
inline constexpr double kRefinedMargin = 100.0;
inline constexpr int kRefinementVersion = 1;

// A refinement file that cannot be read or used; what() names the file and says why.
class RefinementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Refinement {
  std::filesystem::path file;  // where it was read from
  SceneIdentity scene;
  geometry::CorrectionModel model = geometry::CorrectionModel::kShift;
  geometry::ImageCorrection correction;  // the model's pixel to the refined one, record's 0-based pixels
};

// In: the scene, its document as shown, the model and its correction. Out: the first members of a
// refinement file (format to correction), which refine follows with its figures.
nlohmann::ordered_json RefinementJson(const SceneIdentity& scene, const std::filesystem::path& document,
                                      geometry::CorrectionModel model, const geometry::ImageCorrection& correction);

// In: a refinement file, read through the one safe open. Out: what it holds. Throws RefinementError
// when it cannot be read, is no refinement file of this version, or its correction is unusable
// (a coefficient that is no finite number, a shift with a linear part, a correction with no inverse).
Refinement ReadRefinement(const std::filesystem::path& file);

// In: a refinement, the scene it is to be used on. Throws RefinementError when it was made for
// another scene: another product id, or a document whose SHA-256 differs (or the scene's document
// could not be read, so that nothing says it is the same).
void CheckRefinementScene(const Refinement& refinement, const SceneGeometry& scene);

// ReadRefinement, then CheckRefinementScene.
Refinement ReadRefinementFor(const std::filesystem::path& file, const SceneGeometry& scene);

#endif  // PLEIADES_HOST_PROGRAM_REFINEMENT_FILE_H
