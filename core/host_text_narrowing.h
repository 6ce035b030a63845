// Host text (UTF-16) as narrow UTF-8 text, for the messages of runtime errors.
#ifndef PLEIADES_CORE_HOST_TEXT_NARROWING_H
#define PLEIADES_CORE_HOST_TEXT_NARROWING_H

#include <cstddef>
#include <string>

#include "platform/host_toolkit.h"

namespace pleiades {

// UTF-8 of a null-terminated host string; "" for null. An unpaired surrogate becomes U+FFFD.
std::string NarrowHostText(const ZkChar* text);

// The most characters of a document's text that a message quotes: a document may hold megabytes in
// one value.
inline constexpr std::size_t kQuotedCharacters = 64;

// text in double quotes for a message: whole when it has at most kQuotedCharacters characters (a
// surrogate pair is one), else its first kQuotedCharacters and "..." before the closing quote,
// followed by its full length: "\"2012-01-21T...\" (60000000 characters)". "\"\"" for null.
std::string QuotedHostText(const ZkChar* text);

}  // namespace pleiades

#endif  // PLEIADES_CORE_HOST_TEXT_NARROWING_H
