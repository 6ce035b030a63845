// The DIMAP document of a simulated scene, laid out as the ground segment writes PHR_SENSOR and
// PNEO_SENSOR products.
#ifndef PLEIADES_SIMULATOR_DIMAP_WRITER_H
#define PLEIADES_SIMULATOR_DIMAP_WRITER_H

#include <string>

#include "tools/simulator/scene.h"

namespace simulator {

// The document's text (UTF-8). Its footprint is the model's own ground points of the corner and
// centre pixels; PHR scenes carry cubic attitude polynomials and detector-column look angles of
// a cropped swath, PNEO scenes a quaternion list and band look angles over product columns.
// With an RPC model's file name, the document lists that file among its components
// (Dataset_Content/Dataset_Components) as the ground segment's documents list theirs.
std::string WriteDimapDocument(const Scene& scene, const std::string& rpcComponent = "");

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_DIMAP_WRITER_H
