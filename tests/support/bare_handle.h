// A handle as a host makes one itself before the first load, for the tests of the generic
// parameters asked of a handle without a tree.
#ifndef PLEIADES_TESTS_SUPPORT_BARE_HANDLE_H
#define PLEIADES_TESTS_SUPPORT_BARE_HANDLE_H

#include <string>

#include "host/plugin_loader/plugin_results.h"

// A handle on the host heap with copies of the image and support-file names and no tree, given
// back with everything the plug-in put below it through release. Null when the host heap refuses
// the handle; a name the heap refuses stays null.
OwnedMetaData NewBareHandle(PleiadesFreeSensorMetaDataFn release, const std::u16string& image,
                            const std::u16string& supportFile);

#endif  // PLEIADES_TESTS_SUPPORT_BARE_HANDLE_H
