// The image tiles of a simulated delivery, written with GDAL: plain TIFF files without
// georeferencing (a sensor product's tiles have none), one band of 8 or 16 bits unsigned, LZW
// compressed, holding the background value and the marks.
#ifndef PLEIADES_SIMULATOR_TILE_WRITER_H
#define PLEIADES_SIMULATOR_TILE_WRITER_H

#include <filesystem>
#include <vector>

#include "tools/simulator/image_tiles.h"
#include "tools/simulator/marks.h"

namespace simulator {

// Writes every tile of the tiling into folder as TileFileName(config.name, r, c). GDAL's drivers
// must be registered. Throws std::runtime_error naming the tile when GDAL cannot write it.
void WriteTiles(const std::filesystem::path& folder, const SceneConfig& config, const ImageTiling& tiling,
                const std::vector<Mark>& marks);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_TILE_WRITER_H
