// The DIMAP library's RPC reader: the real PNEO RPC document and the samples' simulated ones of
// both profiles give back every value they write (checked against a second, plain pugixml
// reading), under any global locale and in both layouts; a broken document is refused with the
// file, the element and the reason. The reader takes the bytes: the caller reads the file.
#include "dimap/rpc_document.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <locale>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/document_folders.h"
#include "tests/support/global_locale.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// std::from_chars takes no notice of the global locale, so this second reading does not share a
// locale mistake with the reader under test. The whole text must be a number: "1,5" stops at the
// comma and fails the check. A missing element gives an empty text, which fails too; the test then
// goes on with 0.0.
double PlainNumber(const pugi::xml_node& node) {
  const std::string text = node.child_value();
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << node.name() << ": " << text;
  return value;
}

// Every number the reader gives, as the document's elements say, in the reader's order.
std::vector<double> WrittenValues(const fs::path& path) {
  pugi::xml_document document;
  // A failed load does not stop here: pugixml answers lookups on an absent node with another
  // absent node, so each PlainNumber below reports its own failure instead of crashing.
  EXPECT_TRUE(document.load_file(path.c_str())) << path;
  const pugi::xml_node model = document.first_element_by_path("Dimap_Document/Rational_Function_Model/Global_RFM");
  const pugi::xml_node validity = model.child("RFM_Validity");
  std::vector<double> values;
  // The order from here on must match ReadValues, since the two vectors are compared position by
  // position: 10 offsets and scales, 4 x 20 coefficients, then 4 ground and 4 image bounds, 98
  // values in all.
  for (const char* name : {"LINE_OFF", "SAMP_OFF", "LAT_OFF", "LONG_OFF", "HEIGHT_OFF", "LINE_SCALE", "SAMP_SCALE",
                           "LAT_SCALE", "LONG_SCALE", "HEIGHT_SCALE"})
    values.push_back(PlainNumber(validity.child(name)));
  // Elements count from 1 and the reader's lists from 0: LINE_NUM_COEFF_3 becomes values[12],
  // where ReadValues puts lineNum[2].
  for (const char* prefix : {"LINE_NUM", "LINE_DEN", "SAMP_NUM", "SAMP_DEN"})
    for (int k = 1; k <= 20; ++k)
      values.push_back(PlainNumber(
          model.child("GroundtoImage_Values").child((std::string(prefix) + "_COEFF_" + std::to_string(k)).c_str())));
  const pugi::xml_node ground = validity.child("GroundtoImage_Validity_Domain");
  for (const char* name : {"FIRST_LON", "FIRST_LAT", "LAST_LON", "LAST_LAT"})
    values.push_back(PlainNumber(ground.child(name)));
  const pugi::xml_node image = validity.child("ImagetoGround_Validity_Domain");
  for (const char* name : {"FIRST_COL", "FIRST_ROW", "LAST_COL", "LAST_ROW"})
    values.push_back(PlainNumber(image.child(name)));
  return values;
}

// Flattens the members in the order of WrittenValues. A member added to one function must be added
// to the other at the same place.
std::vector<double> ReadValues(const zkdimap::RpcCoefficients& r) {
  std::vector<double> values{r.lineOff,   r.sampOff,   r.latOff,   r.lonOff,   r.heightOff,
                             r.lineScale, r.sampScale, r.latScale, r.lonScale, r.heightScale};
  for (const auto* list : {&r.lineNum, &r.lineDen, &r.sampNum, &r.sampDen})
    values.insert(values.end(), list->begin(), list->end());
  for (double v : {r.firstLon, r.firstLat, r.lastLon, r.lastLat, r.firstCol, r.firstRow, r.lastCol, r.lastRow})
    values.push_back(v);
  return values;
}

// The label ends up in the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest demands.
struct RpcFile {
  std::string label;
  fs::path path;
  std::string profile;
};

// Called while the tests are registered, before a test body runs, so an absent document can only
// be skipped later, inside the test.
std::vector<RpcFile> RpcFiles() {
  return {{"real_pneo", RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML"), "PNEO_SENSOR"},
          {"sample_phr", SampleRpc("phr"), "PHR_SENSOR"},
          {"sample_pneo", SampleRpc("pneo"), "PNEO_SENSOR"}};
}

// The reader of the file's bytes, under the file's name.
zkdimap::RpcCoefficients ReadRpcFile(const fs::path& path) {
  return zkdimap::ReadRpcDocument(ReadBytes(path), path.string());
}

class RpcDocumentFiles : public testing::TestWithParam<RpcFile> {};

TEST_P(RpcDocumentFiles, GiveBackEveryValueTheyWrite) {
  // Skips per parameter: one absent document does not keep the others from being checked.
  SKIP_WITHOUT_REAL_DOCUMENT(GetParam().path);
  const zkdimap::RpcCoefficients rpc = ReadRpcFile(GetParam().path);
  EXPECT_EQ(rpc.profile, GetParam().profile);
  // Compares doubles exactly, without a tolerance, so a reader that is off in the last bit fails.
  EXPECT_EQ(ReadValues(rpc), WrittenValues(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(Documents, RpcDocumentFiles, testing::ValuesIn(RpcFiles()),
                         [](const auto& param) { return param.param.label; });

// Checks against literals, independently of ReadValues and WrittenValues: two members swapped in
// the same way in both of those would still compare equal there.
TEST(RpcDocument, RealPneoValuesLandInTheirOwnMembers) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const zkdimap::RpcCoefficients rpc = ReadRpcFile(RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML"));
  EXPECT_EQ(rpc.lineOff, 16543);
  EXPECT_EQ(rpc.sampScale, 14696);
  EXPECT_EQ(rpc.lonOff, 5.385845075677543);
  EXPECT_EQ(rpc.heightScale, 4500);
  EXPECT_EQ(rpc.lineNum[2], -1.1964805468395328);       // LINE_NUM_COEFF_3
  EXPECT_EQ(rpc.sampDen[19], -1.0939450156811453e-09);  // SAMP_DEN_COEFF_20
  EXPECT_EQ(rpc.firstCol, -4900);
  EXPECT_EQ(rpc.lastLat, 43.35324662944754);
}

TEST(RpcDocument, ReadsTheSameUnderAGermanGlobalLocale) {
  const fs::path path = SampleRpc("pneo");
  // Read before the locale changes, as the reference. A parser that obeyed a comma locale would
  // stop at the point and take 43.35 for 43.
  const std::vector<double> expected = ReadValues(ReadRpcFile(path));
  std::vector<double> read;
  {
    const CommaDecimalLocale scoped;
    if (!scoped.Active()) GTEST_SKIP() << "no German or French locale on this machine";
    // An exception leaves read empty, so the comparison after the block fails instead of the
    // exception ending the test.
    try {
      read = ReadValues(ReadRpcFile(path));
    } catch (...) {
    }
  }
  EXPECT_EQ(read, expected);
}

// Replaces every occurrence, so opening and closing tags change together. The search resumes
// behind the inserted text, so a to that contains from is not replaced again. An empty from would
// never end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(RpcDocument, ReadsTheInverseModelLayoutOfEarlierPhrDeliveries) {
  const std::string text = ReadBytes(SampleRpc("phr"));
  std::string older = Replaced(text, "GroundtoImage_Values", "Inverse_Model");
  older = Replaced(older, "GroundtoImage_Validity_Domain", "Inverse_Model_Validity_Domain");
  older = Replaced(older, "ImagetoGround_Validity_Domain", "Direct_Model_Validity_Domain");
  older = Replaced(older, "ImagetoGround_Values", "Direct_Model");
  // Without a changed name the comparison below would only set the document against itself.
  ASSERT_NE(older, text);
  EXPECT_EQ(ReadValues(zkdimap::ReadRpcDocument(older, "RPC_OLDER.XML")), ReadValues(ReadRpcFile(SampleRpc("phr"))));
}

TEST(RpcDocument, RefusesABrokenDocumentSayingWhichFileElementAndWhy) {
  const std::string good = ReadBytes(SampleRpc("pneo"));
  // Changes the first occurrence only. When from is absent the check fails and the good text comes
  // back unchanged.
  const auto edit = [&](const std::string& from, const std::string& to) {
    const size_t at = good.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    std::string text = good;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const size_t lineOff = good.find("<LINE_OFF>");
  // 11 is the length of </LINE_OFF>, as 19 is that of </SAMP_NUM_COEFF_7> below. Cutting the
  // element out of the sample keeps the cases independent of the number written in it.
  const std::string lineOffElement = good.substr(lineOff, good.find("</LINE_OFF>") + 11 - lineOff);
  const size_t coeff = good.find("<SAMP_NUM_COEFF_7>");
  const std::string coeffElement = good.substr(coeff, good.find("</SAMP_NUM_COEFF_7>") + 19 - coeff);
  // Each case spoils one thing in the good document, and the message must contain every part in
  // said. 1e999 is well formed but beyond the largest double, about 1.8e308, hence its own reason.
  const struct {
    const char* label;
    std::string text;
    std::vector<std::string> said;
  } cases[] = {
      {"missing offset", edit(lineOffElement, ""), {"Global_RFM/RFM_Validity/LINE_OFF", "is missing"}},
      {"letters for a coefficient",
       edit(coeffElement, "<SAMP_NUM_COEFF_7>1,5</SAMP_NUM_COEFF_7>"),
       {"GroundtoImage_Values/SAMP_NUM_COEFF_7", "is not a number: \"1,5\""}},
      {"empty coefficient", edit(coeffElement, "<SAMP_NUM_COEFF_7/>"), {"SAMP_NUM_COEFF_7", "is not a number"}},
      {"huge coefficient",
       edit(coeffElement, "<SAMP_NUM_COEFF_7>1e999</SAMP_NUM_COEFF_7>"),
       {"SAMP_NUM_COEFF_7", "is out of range"}},
      {"missing domain",
       Replaced(good, "ImagetoGround_Validity_Domain", "Other_Domain"),
       {"ImagetoGround_Validity_Domain", "is missing"}},
      {"a product document",
       edit("<METADATA_SUBPROFILE>RPC<", "<METADATA_SUBPROFILE>PRODUCT<"),
       {"METADATA_SUBPROFILE", "\"PRODUCT\", not RPC"}},
      {"not XML", good.substr(0, good.size() / 2), {"not well-formed XML"}},
  };
  for (const auto& c : cases) {
    // The subtraction gives the case's index only because c is a reference into cases; a copy
    // would break it. The name, such as order/RPC_2.XML for the third case, is just text for the
    // message.
    const std::string name = "order/RPC_" + std::to_string(&c - cases) + ".XML";
    try {
      zkdimap::ReadRpcDocument(c.text, name);
      ADD_FAILURE() << c.label << ": read without complaint";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // The name is checked with its prefix and colon, so the message must introduce the file and
      // not merely mention it.
      EXPECT_NE(message.find("RPC document " + name + ": "), std::string::npos) << c.label << ": " << message;
      for (const std::string& part : c.said)
        EXPECT_NE(message.find(part), std::string::npos) << c.label << ": " << message;
    }
  }
}

}  // namespace
