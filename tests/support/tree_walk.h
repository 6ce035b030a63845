// A walk of a metadata tree along the records' member lists (tree/dim_data_members.h), for tests
// that hold what a tree holds against what the lists say of each member.
#ifndef PLEIADES_TESTS_SUPPORT_TREE_WALK_H
#define PLEIADES_TESTS_SUPPORT_TREE_WALK_H

#include <string>
#include <type_traits>
#include <vector>

#include "tree/dim_data.h"
#include "tree/dim_data_members.h"

// One member met on the walk.
struct WalkedMember {
  std::string path;  // as the JSON nests it: "tree.geometry.ephemeris.points.points[2].time"
  bool neverFilled;  // marked never filled, or below such a member
  bool pointer;      // a text, record, cell or array
  bool empty;        // a null pointer, a cell holding null, or a number that is 0
};

template <class Record>
void WalkMembers(const Record& record, const std::string& path, bool neverFilled, std::vector<WalkedMember>& met) {
  namespace members = pleiades::members;
  members::VisitMembers<Record>([&]<class Description>(const Description& member) {
    const std::string memberPath = path + "." + std::string(member.name);
    const bool never = neverFilled || member.filling == members::kNever;
    const auto& value = record.*member.member;
    using Value = std::remove_cvref_t<decltype(value)>;
    using Next = typename members::Leads<Description>::type;
    if constexpr (std::is_array_v<Value>) {
      bool zero = true;
      for (double coefficient : value) zero = zero && coefficient == 0.0;
      met.push_back({memberPath, never, false, zero});
    } else if constexpr (!std::is_pointer_v<Value>) {
      met.push_back({memberPath, never, false, value == 0});
    } else if constexpr (std::is_same_v<Description, members::Cell<Record, Next>>) {
      met.push_back({memberPath, never, true, value == nullptr || *value == nullptr});
      if (value != nullptr && *value != nullptr) WalkMembers(**value, memberPath, never, met);
    } else {
      met.push_back({memberPath, never, true, value == nullptr});
      if (value == nullptr) return;
      if constexpr (std::is_same_v<Description, members::RecordRef<Record, Next>>) {
        WalkMembers(*value, memberPath, never, met);
      } else if constexpr (std::is_same_v<Description, members::Array<Record, Next>>) {
        for (int32_t i = 0; i < record.*member.count; ++i) {
          WalkMembers(value[i], memberPath + "[" + std::to_string(i) + "]", never, met);
        }
      }
    }
  });
}

// Every member of the tree, depth first in the lists' order.
inline std::vector<WalkedMember> WalkTree(const DimData& tree) {
  std::vector<WalkedMember> met;
  WalkMembers(tree, "tree", false, met);
  return met;
}

#endif  // PLEIADES_TESTS_SUPPORT_TREE_WALK_H
