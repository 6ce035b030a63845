// The release of a generic-parameters record received from the plug-in.
#include "host/plugin_loader/plugin_results.h"

void ReleaseGenericParameters(GenericParameters* parameters) noexcept {
  if (parameters == nullptr) return;
  zkmsc_HeapFree(parameters->date);
  zkmsc_HeapFree(parameters->lookAngleCoeffs);
  zkmsc_HeapFree(parameters->samples);
  zkmsc_HeapFree(parameters);
}
