// Host text (UTF-16) as narrow UTF-8 text, for the messages of runtime errors.
#ifndef PLEIADES_IMPORT_HOST_TEXT_NARROWING_H
#define PLEIADES_IMPORT_HOST_TEXT_NARROWING_H

#include <string>

#include "platform/host_toolkit.h"

// UTF-8 of a null-terminated host string; "" for null. An unpaired surrogate becomes U+FFFD.
std::string NarrowHostText(const ZkChar* text);

#endif  // PLEIADES_IMPORT_HOST_TEXT_NARROWING_H
