// Readers of the identification, footprint and raster sections.
#include "core/host_blocks.h"
#include "import/section_readers.h"

namespace pleiades {

// Copies the profile, footprint vertices, pixel origin, raster size and pixel encoding out of the
// document, one section per function, with no state shared between them. Numbers are assigned
// directly, while texts pass through NewHostText and belong to the receiving record or, for the
// profile, to the caller.
void ReadMetadataId(const PleiadesDimapDocument& document, ZkChar*& profile) {
  profile = NewHostText(document.MetadataIdGet().ProfileGet());
}

void ReadFrameVertices(const PleiadesDimapDocument& document, DimFrameVertices& vertices) {
  const std::vector<DimapFrameVertex> list = document.FrameVerticesGet();
  const auto count = static_cast<int32_t>(list.size());
  vertices.vertices = NewHostArray<DimFrameVertex>(count);
  // Set only after the allocation, so a throw from NewHostArray cannot leave a new count without
  // its array. An empty list is not refused here; GatherAssemblyInputs turns down fewer than four
  // vertices.
  vertices.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const DimapFrameVertex& from = list[static_cast<size_t>(i)];
    // The values are positional, so their order must match the member order of DimFrameVertex.
    vertices.vertices[i] = {from.FrameLonGet(), from.FrameLatGet(), from.FrameRowGet(), from.FrameColGet()};
  }
}

void ReadRasterCS(const PleiadesDimapDocument& document, int32_t& pixelOrigin) {
  pixelOrigin = document.RasterCSGet().PixelOriginGet();
}

void ReadRasterDimensions(const PleiadesDimapDocument& document, DimRasterDimensions& dimensions) {
  const DimapRasterDimensions from = document.RasterDimensionsGet();
  dimensions.nCols = from.NColsGet();
  dimensions.nRows = from.NRowsGet();
  dimensions.nBands = from.NBandsGet();
}

void ReadRasterEncoding(const PleiadesDimapDocument& document, DimRasterEncoding& encoding) {
  const DimapRasterEncoding from = document.RasterEncodingGet();
  encoding.dataType = NewHostText(from.DataTypeGet());
  encoding.nBits = from.NBitsGet();
  encoding.byteOrder = NewHostText(from.ByteOrderGet());
  encoding.bandsLayout = NewHostText(from.BandsLayoutGet());
  encoding.skipBytes = from.SkipBytesGet();
}

}  // namespace pleiades
