// The member lists of tree/dim_data_members.h against the records (whose binary layout
// tree/dim_data.h pins itself): each list in declaration order, its never-filled marks where the
// names say so.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "tree/dim_data.h"
#include "tree/dim_data_members.h"

namespace {

// ---- The member lists against the records -------------------------------------------------------

namespace members = pleiades::members;

struct ListFault {
  std::string path;  // of the member, as the JSON nests it
  std::string fault;
};

// Walks Record and every record it leads to, noting each member listed out of declaration order and
// each whose never-filled mark disagrees with its name (the host drops members by the "reserved"
// prefix; inside a record reached only through such a member, nothing is marked again).
template <class Record>
void CollectFaults(const std::string& path, std::vector<ListFault>& faults) {
  static const Record object{};
  const auto* base = reinterpret_cast<const char*>(&object);
  std::ptrdiff_t previous = -1;
  members::VisitMembers<Record>([&]<class Description>(const Description& member) {
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(&(object.*member.member)) - base;
    const std::string memberPath = path + "." + std::string(member.name);
    if (offset <= previous) faults.push_back({memberPath, "listed out of declaration order"});
    previous = offset;
    const bool reservedName = member.name.starts_with("reserved");
    const bool never = member.filling == members::kNever;
    if (reservedName && !never) faults.push_back({memberPath, "named reserved but not marked never filled"});
    using Next = typename members::Leads<Description>::type;
    if constexpr (!std::is_void_v<Next>) {
      if (!never) CollectFaults<Next>(memberPath, faults);
    }
  });
}

TEST(DimDataMembers, ListsFollowDeclarationOrderAndNameTheNeverFilled) {
  std::vector<ListFault> faults;
  CollectFaults<DimData>("tree", faults);
  for (const ListFault& fault : faults) ADD_FAILURE() << fault.path << ": " << fault.fault;
}

}  // namespace
