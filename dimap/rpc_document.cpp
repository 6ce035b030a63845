/*
 * Turns the bytes of one RPC document into an RpcCoefficients, or throws a std::runtime_error that
 * names the document and, once the XML has parsed, the element at fault. The bytes are parsed into
 * a local tree, the subprofile is checked, and one of two layouts is chosen by which coefficient
 * element the model holds. Scales and offsets come from the same place in both layouts; the
 * domains and coefficients follow the chosen one. Every lookup goes through one reader, which
 * carries the path of the parent beside its node so that a failure can give the full path. The
 * first failure ends the read, so a partly filled result is never returned.
 */
#include "dimap/rpc_document.h"

#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dimap/value_text.h"
#include "dimap/xml_parse.h"

namespace zkdimap {
namespace {

// The places of the values in one layout, relative to Rational_Function_Model/Global_RFM.
struct RpcLayout {
  const char* coefficients;  // the element holding LINE_NUM_COEFF_1 ...
  const char* groundDomain;  // FIRST_LON ... below RFM_Validity
  const char* imageDomain;   // FIRST_COL ... below RFM_Validity
};

constexpr RpcLayout kGroundToImageLayout{"GroundtoImage_Values", "GroundtoImage_Validity_Domain",
                                         "ImagetoGround_Validity_Domain"};
// Inverse_Model is the ground-to-image function here, so its own domain bounds the ground
// coordinates and the direct model's domain bounds the image.
constexpr RpcLayout kInverseModelLayout{"Inverse_Model", "Inverse_Model_Validity_Domain",
                                        "Direct_Model_Validity_Domain"};

// Serves both as the lookup path from the document node and as the start of the paths in messages.
constexpr const char* kModelPath = "Dimap_Document/Rational_Function_Model/Global_RFM";

// The parentPath arguments only build messages; lookups start at the parent node, so a caller must
// keep the two in step.
class RpcReader {
 public:
  explicit RpcReader(const std::string& name) : name_(name) {}

  [[noreturn]] void Fail(const std::string& element, const std::string& why) const {
    throw std::runtime_error("RPC document " + name_ + ": " + element + " " + why);
  }

  static std::string Join(const std::string& parentPath, const std::string& name) {
    return parentPath.empty() ? name : parentPath + "/" + name;
  }

  // name may be several steps joined by '/', as pugixml's path lookup takes them. The node
  // returned is never empty.
  pugi::xml_node Element(pugi::xml_node parent, const std::string& parentPath, const std::string& name) const {
    const pugi::xml_node node = parent.first_element_by_path(name.c_str());
    if (!node) Fail(Join(parentPath, name), "is missing");
    return node;
  }

  double Number(pugi::xml_node parent, const std::string& parentPath, const std::string& name) const {
    const pugi::xml_node node = Element(parent, parentPath, name);
    // A view into the parsed tree, which must outlive it; an element without text gives an empty
    // view.
    const std::string_view text = node.child_value();
    double value = 0.0;
    switch (ParseDouble(text, value)) {
      case NumberStatus::kOk:
        return value;
      // No break is needed, as Fail does not return.
      case NumberStatus::kOutOfRange:
        Fail(Join(parentPath, name), "is out of range: \"" + std::string(TrimXmlBlanks(text)) + "\"");
      case NumberStatus::kNotANumber:
        break;
    }
    Fail(Join(parentPath, name), "is not a number: \"" + std::string(TrimXmlBlanks(text)) + "\"");
  }

  void Coefficients(pugi::xml_node parent, const std::string& parentPath, const char* prefix,
                    std::array<double, 20>& out) const {
    // k = 0 reads LINE_NUM_COEFF_1 and k = 19 reads LINE_NUM_COEFF_20 when prefix is LINE_NUM.
    for (size_t k = 0; k < out.size(); ++k)
      out[k] = Number(parent, parentPath, std::string(prefix) + "_COEFF_" + std::to_string(k + 1));
  }

 private:
  // A reference, not a copy: the string given to the constructor must outlive the reader.
  const std::string& name_;
};

}  // namespace

RpcCoefficients ReadRpcDocument(std::string_view bytes, const std::string& name) {
  const RpcReader reader(name);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = Parse(bytes, document);
  // Tested apart from the other failures, because running out of memory says nothing about whether
  // the XML is well formed.
  if (parsed.status == pugi::status_out_of_memory)
    throw std::runtime_error("RPC document " + name + ": cannot be parsed (" + parsed.description() + ")");
  if (!parsed)
    throw std::runtime_error("RPC document " + name + ": is not well-formed XML (" + parsed.description() +
                             " at byte " + std::to_string(parsed.offset) + ")");

  RpcCoefficients rpc;
  const std::string idPath = "Dimap_Document/Metadata_Identification";
  const pugi::xml_node id = reader.Element(document, "", idPath);
  const std::string subprofile(TrimXmlBlanks(reader.Element(id, idPath, "METADATA_SUBPROFILE").child_value()));
  // Compared exactly, letter case included, once blanks are trimmed. Checking before the model is
  // looked up lets another kind of document be reported as such, not as one with missing elements.
  if (subprofile != "RPC") reader.Fail(idPath + "/METADATA_SUBPROFILE", "is \"" + subprofile + "\", not RPC");
  rpc.profile = std::string(TrimXmlBlanks(reader.Element(id, idPath, "METADATA_PROFILE").child_value()));

  const pugi::xml_node model = reader.Element(document, "", kModelPath);
  // Inverse_Model is taken only when GroundtoImage_Values is absent. With both present, or
  // neither, the ground-to-image layout applies, and with neither the missing elements are
  // reported under that layout's names.
  const RpcLayout& layout =
      model.child(kInverseModelLayout.coefficients) && !model.child(kGroundToImageLayout.coefficients)
          ? kInverseModelLayout
          : kGroundToImageLayout;
  const std::string validityPath = std::string(kModelPath) + "/RFM_Validity";
  const pugi::xml_node validity = reader.Element(model, kModelPath, "RFM_Validity");
  rpc.lonScale = reader.Number(validity, validityPath, "LONG_SCALE");
  rpc.lonOff = reader.Number(validity, validityPath, "LONG_OFF");
  rpc.latScale = reader.Number(validity, validityPath, "LAT_SCALE");
  rpc.latOff = reader.Number(validity, validityPath, "LAT_OFF");
  rpc.heightScale = reader.Number(validity, validityPath, "HEIGHT_SCALE");
  rpc.heightOff = reader.Number(validity, validityPath, "HEIGHT_OFF");
  rpc.sampScale = reader.Number(validity, validityPath, "SAMP_SCALE");
  rpc.sampOff = reader.Number(validity, validityPath, "SAMP_OFF");
  rpc.lineScale = reader.Number(validity, validityPath, "LINE_SCALE");
  rpc.lineOff = reader.Number(validity, validityPath, "LINE_OFF");

  const std::string groundPath = validityPath + "/" + layout.groundDomain;
  const pugi::xml_node ground = reader.Element(validity, validityPath, layout.groundDomain);
  rpc.firstLon = reader.Number(ground, groundPath, "FIRST_LON");
  rpc.firstLat = reader.Number(ground, groundPath, "FIRST_LAT");
  rpc.lastLon = reader.Number(ground, groundPath, "LAST_LON");
  rpc.lastLat = reader.Number(ground, groundPath, "LAST_LAT");
  const std::string imagePath = validityPath + "/" + layout.imageDomain;
  const pugi::xml_node image = reader.Element(validity, validityPath, layout.imageDomain);
  rpc.firstCol = reader.Number(image, imagePath, "FIRST_COL");
  rpc.firstRow = reader.Number(image, imagePath, "FIRST_ROW");
  rpc.lastCol = reader.Number(image, imagePath, "LAST_COL");
  rpc.lastRow = reader.Number(image, imagePath, "LAST_ROW");

  const std::string valuesPath = std::string(kModelPath) + "/" + layout.coefficients;
  const pugi::xml_node values = reader.Element(model, kModelPath, layout.coefficients);
  reader.Coefficients(values, valuesPath, "LINE_NUM", rpc.lineNum);
  reader.Coefficients(values, valuesPath, "LINE_DEN", rpc.lineDen);
  reader.Coefficients(values, valuesPath, "SAMP_NUM", rpc.sampNum);
  reader.Coefficients(values, valuesPath, "SAMP_DEN", rpc.sampDen);
  return rpc;
}

}  // namespace zkdimap
