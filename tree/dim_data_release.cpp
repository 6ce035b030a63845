// Release of a metadata tree, walked along the member lists of tree/dim_data_members.h: every
// block goes back to the host heap once, each after the blocks it owns. Every step skips a null
// member, so a tree whose building stopped part-way is fine.
#include "tree/dim_data_members.h"
#include "tree/dim_data_owner.h"

namespace pleiades {

namespace {

// A null member is skipped; a block is given back once.
void GiveBack(void* block) noexcept {
  if (block != nullptr) zkmsc_HeapFree(block);
}

template <class Record>
void ReleaseMembers(Record& record) noexcept;

// A record's members, then its block.
template <class Record>
void ReleaseRecord(Record* record) noexcept {
  if (record == nullptr) return;
  ReleaseMembers(*record);
  GiveBack(record);
}

template <class Record>
void ReleaseMember(Record& record, const members::Text<Record>& text) noexcept {
  GiveBack(record.*text.member);
}

template <class Record, class Target>
void ReleaseMember(Record& record, const members::RecordRef<Record, Target>& ref) noexcept {
  ReleaseRecord(record.*ref.member);
}

// The record the cell points to, then the cell.
template <class Record, class Target>
void ReleaseMember(Record& record, const members::Cell<Record, Target>& cell) noexcept {
  Target** held = record.*cell.member;
  if (held == nullptr) return;
  ReleaseRecord(*held);
  GiveBack(held);
}

// What each of the count items owns, then the items' block. A negative count walks no item.
template <class Record, class Item>
void ReleaseMember(Record& record, const members::Array<Record, Item>& array) noexcept {
  Item* items = record.*array.member;
  if (items == nullptr) return;
  if constexpr (members::OwnsBlocks<Item>()) {
    const int32_t count = record.*array.count;
    for (int32_t i = 0; i < count; ++i) ReleaseMembers(items[i]);
  }
  GiveBack(items);
}

// Numbers and embedded arrays own no block.
template <class Record, class Description>
void ReleaseMember(Record&, const Description&) noexcept {}

template <class Record>
void ReleaseMembers(Record& record) noexcept {
  members::VisitMembers<Record>([&](const auto& member) { ReleaseMember(record, member); });
}

}  // namespace

void ReleaseDimData(DimData* data) noexcept { ReleaseRecord(data); }

}  // namespace pleiades
