// The library side of dimap_testing.h.
#ifndef PLEIADES_DIMAP_FAULT_INJECTION_H
#define PLEIADES_DIMAP_FAULT_INJECTION_H

namespace zkdimap {

// Counts one library operation; throws the failure that zkdimap_test_FailOperation chose for it.
void CountOperation();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_FAULT_INJECTION_H
