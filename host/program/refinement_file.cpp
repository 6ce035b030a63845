/*
 * Builds the opening members of a refinement file as JSON, reads such a file back, and holds what
 * was read to the scene at hand. Reading goes from bytes to parsed JSON to a Refinement, and the
 * first rule broken ends it with a RefinementError naming the file. The scene check is a separate
 * step because it needs the open scene's identity; ReadRefinementFor runs both in order. Writer
 * and reader share one table of coefficient names, so the two stay in step.
 */
#include "host/program/refinement_file.h"

#include <algorithm>
#include <cmath>

#include "host/program/user_file.h"

using Json = nlohmann::ordered_json;

namespace {

// The order must match the places in CoefficientOf: index 3 is "b0" here and c.b0 there.
constexpr const char* kCoefficients[6] = {"a0", "a1", "a2", "b0", "b1", "b2"};

// k must be 0 to 5; nothing checks it. The pointer refers into c and is good only as long as c is.
double* CoefficientOf(geometry::ImageCorrection& c, int k) {
  double* const places[6] = {&c.a0, &c.a1, &c.a2, &c.b0, &c.b1, &c.b2};
  return places[k];
}

// SHA-256 is 32 bytes, hence 64 digits. Upper case is refused because digests are later compared
// as plain text.
bool IsDigest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

Json RefinementJson(const SceneIdentity& scene, const std::filesystem::path& document, geometry::CorrectionModel model,
                    const geometry::ImageCorrection& correction) {
  // An ordered_json keeps insertion order, so the members appear in the file as they are assigned
  // here.
  Json json;
  json["format"] = kRefinementFormat;
  json["version"] = kRefinementVersion;
  json["scene"] =
      Json{{"productId", scene.productId}, {"documentSha256", scene.documentSha256}, {"document", document.string()}};
  json["numbering"] = "zero-based";
  json["model"] = model == geometry::CorrectionModel::kShift ? "shift" : "affine";
  Json coefficients;
  // CoefficientOf takes a non-const reference, so the const argument is copied first.
  geometry::ImageCorrection copy = correction;
  for (int k = 0; k < 6; ++k) coefficients[kCoefficients[k]] = *CoefficientOf(copy, k);
  json["correction"] = coefficients;
  return json;
}

Refinement ReadRefinement(const std::filesystem::path& file) {
  const std::string named = "the refinement " + file.string();
  std::string bytes;
  try {
    bytes = ReadUserFile(file);
  } catch (const UnreadableFile& error) {
    throw RefinementError("cannot read " + named + ": " + error.what());
  }
  // With exceptions turned off, malformed text gives a discarded value, which the check below
  // turns into a RefinementError.
  const Json json = Json::parse(bytes, nullptr, false);
  const auto refuse = [&](const std::string& why) { return RefinementError(named + " " + why); };
  if (json.is_discarded() || !json.is_object()) throw refuse("is no JSON object");
  // A missing member becomes null, which equals no string, so absent and wrong formats are refused
  // alike. value() throws on a non-object, hence the object check first.
  if (json.value("format", Json()) != kRefinementFormat) {
    throw refuse(std::string("is no refinement file (its format is not \"") + kRefinementFormat + "\")");
  }
  const Json version = json.value("version", Json());
  // A version written as 1.0 is a floating-point number and is refused here.
  if (!version.is_number_integer()) throw refuse("gives no version");
  if (version.get<long long>() != kRefinementVersion) {
    throw refuse("is of version " + version.dump() + "; this program reads version " +
                 std::to_string(kRefinementVersion));
  }
  Refinement refinement;
  refinement.file = file;
  const Json scene = json.value("scene", Json());
  if (!scene.is_object() || !scene.value("productId", Json()).is_string() ||
      !scene.value("documentSha256", Json()).is_string()) {
    throw refuse("names no scene (scene.productId and scene.documentSha256)");
  }
  // Indexing a const Json needs the key to exist; the check above ensures it.
  refinement.scene = {scene["productId"].get<std::string>(), scene["documentSha256"].get<std::string>()};
  if (!IsDigest(refinement.scene.documentSha256)) {
    throw refuse("gives no SHA-256 of its scene's document (64 lower-case hexadecimal digits)");
  }
  if (json.value("numbering", Json()) != "zero-based") throw refuse("is not in the zero-based numbering");
  const Json model = json.value("model", Json());
  if (model == "shift") {
    refinement.model = geometry::CorrectionModel::kShift;
  } else if (model == "affine") {
    refinement.model = geometry::CorrectionModel::kAffine;
  } else {
    throw refuse("names no model (shift or affine)");
  }
  const Json coefficients = json.value("correction", Json());
  if (!coefficients.is_object()) throw refuse("holds no correction");
  for (int k = 0; k < 6; ++k) {
    const Json value = coefficients.value(kCoefficients[k], Json());
    // Whole numbers pass too: 3 is stored as 3.0.
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
      throw refuse(std::string("gives no finite correction.") + kCoefficients[k]);
    }
    *CoefficientOf(refinement.correction, k) = value.get<double>();
  }
  const geometry::ImageCorrection& c = refinement.correction;
  // The comparison is exact: a0 = 3.5 with b0 = -2 passes, but a1 = 1e-9 is refused.
  if (refinement.model == geometry::CorrectionModel::kShift && (c.a1 != 0 || c.a2 != 0 || c.b1 != 0 || c.b2 != 0)) {
    throw refuse("is a shift with a1, a2, b1 or b2 not 0");
  }
  if (!c.Invertible()) throw refuse("holds a correction that has no inverse");
  return refinement;
}

void CheckRefinementScene(const Refinement& refinement, const SceneGeometry& scene) {
  const std::string named = "the refinement " + refinement.file.string();
  const SceneIdentity& made = refinement.scene;
  const SceneIdentity& here = scene.identity;
  // Comes first so that an unread document is reported as such, not as a differing one.
  if (here.documentSha256.empty()) {
    throw RefinementError(named + " cannot be held to this scene: its document could not be read");
  }
  // Two empty product ids count as equal, leaving the digest to decide.
  if (made.productId != here.productId) {
    throw RefinementError(named + " was made for another scene: " +
                          (made.productId.empty() ? std::string("one without a product id") : made.productId) +
                          ", not " +
                          (here.productId.empty() ? std::string("this one without a product id") : here.productId));
  }
  if (made.documentSha256 != here.documentSha256) {
    throw RefinementError(named + " was made for another document of " +
                          (here.productId.empty() ? std::string("the scene") : here.productId) + ": its SHA-256 " +
                          made.documentSha256 + ", not " + here.documentSha256 + " of " +
                          scene.document.Shown().string());
  }
}

Refinement ReadRefinementFor(const std::filesystem::path& file, const SceneGeometry& scene) {
  Refinement refinement = ReadRefinement(file);
  CheckRefinementScene(refinement, scene);
  return refinement;
}
