// The host's string list: a count and an array of host strings, all on the host heap.
#include <algorithm>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_report.h"

// On failure the list given in is left exactly as it was (still the caller's), and a list made
// by this call is given back.
extern "C" StringList* zkstr_StringListAppend(StringList* list, const ZkChar* text, ErrorReport** err) {
  static const ZkChar kFunction[] = u"StringListAppend";
  if (text == nullptr) {
    zktoolkit::Report(err, kFunction, __LINE__, u"No string to append.");
    return nullptr;
  }
  StringList* target = list;
  if (target == nullptr) target = static_cast<StringList*>(zkmsc_HeapCalloc(1, sizeof(StringList)));
  const size_t count = target == nullptr ? 0 : static_cast<size_t>(std::max(target->count, 0));
  auto* strings = target == nullptr ? nullptr : static_cast<ZkChar**>(zkmsc_HeapCalloc(count + 1, sizeof(ZkChar*)));
  ZkChar* copy = strings == nullptr ? nullptr : zkstr_Duplicate(text);
  if (copy == nullptr) {
    zkmsc_HeapFree(strings);
    if (target != list) zkmsc_HeapFree(target);
    zktoolkit::Report(err, kFunction, __LINE__, u"Not enough memory to append to a string list.");
    return nullptr;
  }
  if (count > 0) std::copy(target->strings, target->strings + count, strings);
  strings[count] = copy;
  zkmsc_HeapFree(target->strings);
  target->strings = strings;
  target->count = static_cast<int32_t>(count + 1);
  return target;
}

extern "C" void zkstr_StringListFree(StringList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; ++i) zkmsc_HeapFree(list->strings[i]);
  zkmsc_HeapFree(list->strings);
  zkmsc_HeapFree(list);
}
