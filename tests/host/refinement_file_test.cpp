// The refinement file's writer and reader (host/program/refinement_file.h), without the program: what
// RefinementJson writes, ReplaceFile puts down and ReadRefinementFor reads back for the scene it names,
// and refuses for another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/program/output_file.h"
#include "host/program/refinement_file.h"
#include "host/program/user_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds scenes from a product id and the SHA-256 of a document's text, writes a refinement for
// one of them to a temporary file and reads it back, field by field. The same file is then read
// for three scenes that differ from the first, and each refusal is compared with its whole
// message. The hash comes from the text passed in, not from the /data path, which the messages
// show.
SceneGeometry SceneOf(const std::string& productId, const std::string& document) {
  SceneGeometry scene;
  scene.document = DeliveryFile::OnDisk("/data/" + productId + "/DIM.XML");
  scene.identity = {productId, Sha256Hex(document)};
  return scene;
}

TEST(RefinementFile, ReadBackForItsSceneOnly) {
  // Fixed digests pin the hash itself: the checks further down call Sha256Hex on both sides and
  // would pass with any consistent function.
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const TempFolder folder;
  const SceneGeometry scene = SceneOf("DS_A", "<Dimap_Document/>");
  // Six different values, so that two swapped coefficients cannot compare equal.
  const geometry::ImageCorrection correction{.a0 = -2.18, .a1 = 1e-6, .a2 = -2e-6, .b0 = 7.94, .b1 = 3e-6, .b2 = 4e-6};
  const auto file = folder.Path() / "a.json";
  nlohmann::ordered_json json =
      RefinementJson(scene.identity, scene.document.Shown(), geometry::CorrectionModel::kAffine, correction);
  json["figures"] = {{"what refine adds", 1}};  // the reader takes what it needs and leaves the rest
  ReplaceFile(file, json.dump(2));

  const Refinement read = ReadRefinementFor(file, scene);
  EXPECT_EQ(read.file, file);
  EXPECT_EQ(read.scene.productId, "DS_A");
  EXPECT_EQ(read.scene.documentSha256, scene.identity.documentSha256);
  EXPECT_EQ(read.model, geometry::CorrectionModel::kAffine);
  for (const auto& [got, want] :
       {std::pair{read.correction.a0, correction.a0}, std::pair{read.correction.a1, correction.a1},
        std::pair{read.correction.a2, correction.a2}, std::pair{read.correction.b0, correction.b0},
        std::pair{read.correction.b1, correction.b1}, std::pair{read.correction.b2, correction.b2}}) {
    EXPECT_EQ(got, want);  // to the last bit
  }

  // Gives the refusal's text, or "taken" if the file was accepted; an exception of another type
  // escapes and fails the test.
  const auto refused = [&](const SceneGeometry& other) {
    try {
      ReadRefinementFor(file, other);
      return std::string("taken");
    } catch (const RefinementError& error) {
      return std::string(error.what());
    }
  };
  const std::string named = "the refinement " + file.string();
  EXPECT_EQ(refused(SceneOf("DS_B", "<Dimap_Document/>")), named + " was made for another scene: DS_A, not DS_B");
  // One trailing space changes the digest while the product id still matches.
  EXPECT_EQ(refused(SceneOf("DS_A", "<Dimap_Document/> ")),
            named + " was made for another document of DS_A: its SHA-256 " + scene.identity.documentSha256 + ", not " +
                Sha256Hex("<Dimap_Document/> ") + " of /data/DS_A/DIM.XML");
  SceneGeometry unread = scene;
  // The empty product id differs from DS_A too, yet the message expected is the unread document's,
  // so that case must be told before the ids are compared.
  unread.identity = {};
  EXPECT_EQ(refused(unread), named + " cannot be held to this scene: its document could not be read");
}

}  // namespace
