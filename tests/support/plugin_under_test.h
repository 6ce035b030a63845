// The plug-in of this build, loaded as a host loads it, and a handle such as a host makes itself.
#ifndef PLEIADES_TESTS_SUPPORT_PLUGIN_UNDER_TEST_H
#define PLEIADES_TESTS_SUPPORT_PLUGIN_UNDER_TEST_H

#include <string>

#include "host/plugin_loader/plugin_library.h"
#include "host/plugin_loader/plugin_results.h"

// Loaded on first use and kept for the rest of the program; throws std::runtime_error when it
// cannot be loaded.
const PluginLibrary& BuildPlugin();

// A handle on the host heap with copies of the image and support-file names and no tree, as a host
// makes one before the first load (for the generic parameters asked of a handle without a tree),
// given back with everything the plug-in put below it through release. Null when the host heap
// refuses the handle; a name the heap refuses stays null.
OwnedMetaData NewBareHandle(PleiadesFreeSensorMetaDataFn release, const std::u16string& image,
                            const std::u16string& supportFile);

#endif  // PLEIADES_TESTS_SUPPORT_PLUGIN_UNDER_TEST_H
