// Host text (UTF-16) as narrow UTF-8 text, for the messages of runtime errors.
#ifndef PLEIADES_CORE_HOST_TEXT_NARROWING_H
#define PLEIADES_CORE_HOST_TEXT_NARROWING_H

#include <string>

#include "platform/host_toolkit.h"

namespace pleiades {

// UTF-8 of a null-terminated host string; "" for null. An unpaired surrogate becomes U+FFFD.
std::string NarrowHostText(const ZkChar* text);

}  // namespace pleiades

#endif  // PLEIADES_CORE_HOST_TEXT_NARROWING_H
