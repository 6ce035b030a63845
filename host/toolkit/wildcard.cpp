// Wildcard matching of host text: '*' matches any run (also empty), '?' exactly one character.
#include "platform/host_toolkit.h"

// Greedy scan that remembers the last '*' and retries from one character further on a
// mismatch; linear in practice and never recursive.
extern "C" int32_t zkstr_WildCompareSensitive(const ZkChar* pattern, const ZkChar* text, int32_t) {
  if (pattern == nullptr || text == nullptr) return 0;
  const ZkChar* star = nullptr;
  const ZkChar* resume = nullptr;
  while (*text != 0) {
    if (*pattern == u'*') {
      star = pattern++;
      resume = text;
    } else if (*pattern != 0 && (*pattern == u'?' || *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == u'*') ++pattern;
  return *pattern == 0 ? 1 : 0;
}
