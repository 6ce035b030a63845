// The JSON Schema's records of the tree against the records' member lists (tree/dim_data_members.h):
// each record of the schema names the listed members but the reserved... ones, in their order, each
// with the schema of its kind, requires them all and refuses any other.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "tree/dim_data_members.h"

namespace {

using Json = nlohmann::ordered_json;
namespace members = pleiades::members;

class SchemaRecords {
 public:
  explicit SchemaRecords(Json schema) : schema_(std::move(schema)) {}

  // The faults of the schema's record at node against Record's member list, and below it.
  template <class Record>
  void Check(const Json& node, const std::string& path) {
    const Json* properties = Along(node, "properties");
    const Json* required = Along(node, "required");
    const Json* unevaluated = Along(node, "unevaluatedProperties");
    if (properties == nullptr || required == nullptr) return Fault(path, "no properties and required list");
    if (unevaluated == nullptr || *unevaluated != false) Fault(path, "lets members it does not name through");

    std::vector<std::string> listed;
    members::VisitMembers<Record>([&]<class Description>(const Description& member) {
      if (member.name.starts_with("reserved")) return;
      const std::string name(member.name);
      listed.push_back(name);
      const std::string memberPath = path + "." + name;
      if (!properties->contains(name)) return Fault(memberPath, "not in the schema");
      CheckMember(member, (*properties)[name], memberPath);
    });
    std::vector<std::string> named;
    for (const auto& property : properties->items()) named.push_back(property.key());
    if (named != listed) Fault(path, "properties " + Json(named).dump() + ", listed " + Json(listed).dump());
    if (*required != Json(listed)) Fault(path, "requires " + required->dump() + ", listed " + Json(listed).dump());
  }

  const std::vector<std::string>& Faults() const { return faults_; }
  const Json& Def(const std::string& name) const { return schema_["$defs"][name]; }

 private:
  template <class Description>
  void CheckMember(const Description& member, const Json& node, const std::string& path) {
    using Next = typename members::Leads<Description>::type;
    using Record = typename members::MemberPointerTraits<decltype(member.member)>::record;
    if constexpr (std::is_same_v<Description, members::Text<Record>>) {
      Expect(node, "text", path);
    } else if constexpr (std::is_same_v<Description, members::Double<Record>>) {
      Expect(node, "number", path);
    } else if constexpr (std::is_same_v<Description, members::Int32<Record>>) {
      Expect(node, "integer", path);
    } else if constexpr (std::is_same_v<Description, members::Array<Record, Next>>) {
      Expect(node, "array", path);
      if (const Json* items = Along(node, "items")) {
        Check<Next>(*items, path + "[]");
      } else {
        Fault(path, "an array without items");
      }
    } else if constexpr (!std::is_void_v<Next>) {  // a record or a cell, written as the record it holds
      Expect(node, "record", path);
      Check<Next>(node, path);
    } else {
      Expect(node, "numbers", path);  // an embedded array
    }
  }

  // The kind a schema node gives its member: the first shared definition of a leaf or a record it
  // refers to, else its own type.
  std::string KindOf(const Json& node) const {
    for (const Json* at = &node; at != nullptr; at = Referred(*at)) {
      const std::string ref = at->value("$ref", "");
      for (const char* leaf : {"text", "number", "numbers", "record"}) {
        if (ref == std::string("#/$defs/") + leaf) return leaf;
      }
      if (at->contains("type")) {
        const Json& type = (*at)["type"];
        if (type == "integer") return "integer";
        if (type.is_array() && type.size() == 2 && type[0] == "array" && type[1] == "null") return "array";
      }
    }
    return "unknown";
  }

  void Expect(const Json& node, const std::string& kind, const std::string& path) {
    if (const std::string found = KindOf(node); found != kind)
      Fault(path, "is " + found + " in the schema, " + kind + " in the list");
  }

  const Json* Referred(const Json& node) const {
    const std::string ref = node.value("$ref", "");
    if (!ref.starts_with("#/$defs/")) return nullptr;
    const std::string name = ref.substr(8);
    if (!schema_["$defs"].contains(name)) return nullptr;
    return &schema_["$defs"][name];
  }

  // The first key along node and the definitions it refers to.
  const Json* Along(const Json& node, const char* key) const {
    for (const Json* at = &node; at != nullptr; at = Referred(*at)) {
      if (at->contains(key)) return &(*at)[key];
    }
    return nullptr;
  }

  void Fault(const std::string& path, const std::string& what) { faults_.push_back(path + ": " + what); }

  const Json schema_;
  std::vector<std::string> faults_;
};

TEST(TreeSchema, RecordsFollowTheMemberLists) {
  std::ifstream file(PLEIADES_SOURCE_DIR "/host/program/info-json.schema.json");
  ASSERT_TRUE(file) << "the schema is not readable";
  SchemaRecords records(Json::parse(file));
  records.Check<DimData>(records.Def("tree"), "tree");
  for (const std::string& fault : records.Faults()) ADD_FAILURE() << fault;
}

}  // namespace
