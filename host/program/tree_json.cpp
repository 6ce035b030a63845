// The tree's JSON, walked along the member lists of tree/dim_data_members.h: a record is an object
// of its members in their order, with the null pointer rule at each record, cell and array.
#include "host/program/tree_json.h"

#include "host/program/json_values.h"
#include "tree/dim_data_members.h"

using Json = nlohmann::ordered_json;
namespace members = pleiades::members;

namespace {

// The text, written straight: the same walk as the JSON values' below.
class TreeWriter {
 public:
  // The writer is kept by reference and must outlive this object.
  TreeWriter(JsonWriter& writer, bool reserved) : writer_(writer), reserved_(reserved) {}

  template <class Record>
  void WriteRecord(const Record* record) {
    if (record == nullptr) {
      writer_.Null();
      return;
    }
    WriteMembers(*record);
  }

  // Each member's descriptor type picks the WriteMember overload, and those for records, cells and
  // arrays come back here, so the walk goes down the whole tree by recursion.
  template <class Record>
  void WriteMembers(const Record& record) {
    writer_.BeginObject();
    members::VisitMembers<Record>([&](const auto& member) {
      // Tested before the key is written, so a skipped member leaves no trace, nor does anything
      // below it. Nested records pass through here too, which makes the choice hold at every
      // depth.
      if (!reserved_ && member.name.starts_with("reserved")) return;
      writer_.Key(member.name);
      WriteMember(record, member);
    });
    writer_.EndObject();
  }

 private:
  template <class Record>
  void WriteMember(const Record& record, const members::Text<Record>& text) {
    writer_.Text(record.*text.member);
  }

  template <class Record>
  void WriteMember(const Record& record, const members::Double<Record>& number) {
    writer_.Number(record.*number.member);
  }

  template <class Record>
  void WriteMember(const Record& record, const members::Int32<Record>& number) {
    writer_.Integer(record.*number.member);
  }

  template <class Record, class Target>
  void WriteMember(const Record& record, const members::RecordRef<Record, Target>& ref) {
    WriteRecord(record.*ref.member);
  }

  // A cell is a pointer to a record pointer. Either level may be null and both give a plain null,
  // so the JSON does not tell an absent cell from an empty one.
  template <class Record, class Target>
  void WriteMember(const Record& record, const members::Cell<Record, Target>& cell) {
    Target* const* held = record.*cell.member;
    if (held == nullptr) {
      writer_.Null();
      return;
    }
    WriteRecord(*held);
  }

  // A null array is written as null whatever its count says, while one that is present with a
  // count of zero becomes []. The items lie in the array by value, so they need no null test of
  // their own.
  template <class Record, class Item>
  void WriteMember(const Record& record, const members::Array<Record, Item>& array) {
    const Item* items = record.*array.member;
    if (items == nullptr) {
      writer_.Null();
      return;
    }
    writer_.BeginArray();
    for (int32_t i = 0; i < record.*array.count; ++i) WriteMembers(items[i]);
    writer_.EndArray();
  }

  // These numbers are stored inside the record itself, so there is no pointer to test and the
  // length is always N.
  template <class Record, std::size_t N>
  void WriteMember(const Record& record, const members::Embedded<Record, N>& embedded) {
    writer_.BeginArray();
    for (const double value : record.*embedded.member) writer_.Number(value);
    writer_.EndArray();
  }

  JsonWriter& writer_;
  const bool reserved_;
};

// Declared ahead because the calls form a circle: RecordJson needs it, and its body leads back to
// RecordJson through MemberJson.
template <class Record>
Json MembersJson(const Record& record);

template <class Record>
Json RecordJson(const Record* record) {
  if (record == nullptr) return nullptr;
  return MembersJson(*record);
}

template <class Record>
Json MemberJson(const Record& record, const members::Text<Record>& text) {
  return TextJson(record.*text.member);
}

template <class Record>
Json MemberJson(const Record& record, const members::Double<Record>& number) {
  return NumberJson(record.*number.member);
}

template <class Record>
Json MemberJson(const Record& record, const members::Int32<Record>& number) {
  return record.*number.member;
}

template <class Record, class Target>
Json MemberJson(const Record& record, const members::RecordRef<Record, Target>& ref) {
  return RecordJson(record.*ref.member);
}

// A cell is written as the record it holds.
template <class Record, class Target>
Json MemberJson(const Record& record, const members::Cell<Record, Target>& cell) {
  Target* const* held = record.*cell.member;
  if (held == nullptr) return nullptr;
  return RecordJson(*held);
}

template <class Record, class Item>
Json MemberJson(const Record& record, const members::Array<Record, Item>& array) {
  return ArrayJson(record.*array.count, record.*array.member, [](const Item& item) { return MembersJson(item); });
}

template <class Record, std::size_t N>
Json MemberJson(const Record& record, const members::Embedded<Record, N>& embedded) {
  return ArrayJson(static_cast<int32_t>(N), record.*embedded.member, [](double value) { return NumberJson(value); });
}

// Stands after the MemberJson overloads because the call in it must find them declared. A new kind
// of member needs an overload above this point, and one in TreeWriter as well, or the two forms of
// the tree part ways.
template <class Record>
Json MembersJson(const Record& record) {
  // Made an object from the start, so that a record without members gives {} and not null. The
  // ordered type keeps the members in the order of the visit.
  Json object = Json::object();
  members::VisitMembers<Record>([&](const auto& member) { object[member.name] = MemberJson(record, member); });
  return object;
}

}  // namespace

void WriteTreeJson(JsonWriter& writer, const DimData* tree, bool reserved) {
  TreeWriter(writer, reserved).WriteRecord(tree);
}

// Reserved members are included here; a caller that does not want them applies DropReservedMembers
// to the result.
nlohmann::ordered_json TreeJson(const DimData* tree) { return RecordJson(tree); }

// Works in place. An array is only passed through to its items, and a plain value ends the
// descent.
void DropReservedMembers(nlohmann::ordered_json& json) {
  if (json.is_array()) {
    for (Json& item : json) DropReservedMembers(item);
    return;
  }
  if (!json.is_object()) return;
  for (auto member = json.begin(); member != json.end();) {
    if (member.key().rfind("reserved", 0) == 0) {
      // Erasing invalidates the iterator, so the walk goes on from the one returned, which already
      // stands at the next member; advancing it as well would skip one.
      member = json.erase(member);
    } else {
      DropReservedMembers(member.value());
      ++member;
    }
  }
}
