// The DIMAP document of a simulated scene, laid out as the ground segment writes PHR_SENSOR and
// PNEO_SENSOR products.
#ifndef PLEIADES_SIMULATOR_DIMAP_WRITER_H
#define PLEIADES_SIMULATOR_DIMAP_WRITER_H

#include <optional>
#include <string>

#include "tools/simulator/image_tiles.h"
#include "tools/simulator/scene.h"

namespace simulator {

// The document's text (UTF-8). Its footprint is the model's own ground points of the corner and
// centre pixels; PHR scenes carry cubic attitude polynomials and detector-column look angles of
// a cropped swath, PNEO scenes a quaternion list and band look angles over product columns.
// With an RPC model's file name, the document lists that file among its components
// (Dataset_Content/Dataset_Components) as the ground segment's documents list theirs.
// With a tiling, the document is a delivery's: its data files are the tiles IMG_<name>_R<r>C<c>.TIF
// (Raster_Dimensions/Tile_Set when there are several), its encoding has the tiling's bits, and an RPC
// model is named among its geoposition models too.
std::string WriteDimapDocument(const Scene& scene, const std::string& rpcComponent = "",
                               const std::optional<ImageTiling>& tiling = std::nullopt);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_DIMAP_WRITER_H
