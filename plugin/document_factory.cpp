// The process-wide document factory: constructed when the library is loaded, destroyed when it
// is unloaded.
#include "plugin/support_file.h"

namespace {
DimapDocumentFactory gDocumentFactory;
}

DimapDocumentFactory& DocumentFactory() noexcept { return gDocumentFactory; }
