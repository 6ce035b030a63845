/*
 * Samples a ground function at every cell centre into memory, overwrites the no-data cells, and
 * hands the array to GDAL in one write that fills a one-band GeoTIFF.
 */
#include "tests/support/dem_files.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <stdexcept>

std::filesystem::path WriteDem(const std::filesystem::path& path, const DemFile& dem) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) throw std::runtime_error("GDAL has no GeoTIFF driver");
  const GDALDataType type = dem.doubles ? GDT_Float64 : GDT_Float32;
  GDALDataset* dataset = driver->Create(path.c_str(), dem.width, dem.height, 1, type, nullptr);
  if (dataset == nullptr) throw std::runtime_error("GDAL cannot write the DEM " + path.string());
  std::array<double, 6> transform = dem.transform;
  dataset->SetGeoTransform(transform.data());
  OGRSpatialReference system;
  system.SetFromUserInput(dem.system.c_str());
  dataset->SetSpatialRef(&system);
  std::vector<double> cells(static_cast<std::size_t>(dem.width) * static_cast<std::size_t>(dem.height));
  for (int j = 0; j < dem.height; ++j) {
    for (int i = 0; i < dem.width; ++i) {
      // The 0.5 moves from the cell's corner to its centre: with the transform {100, 10, 0, 200,
      // 0, -10}, cell 0, 0 is sampled at x 105, y 195.
      const double x = transform[0] + (i + 0.5) * transform[1] + (j + 0.5) * transform[2];
      const double y = transform[3] + (i + 0.5) * transform[4] + (j + 0.5) * transform[5];
      cells[static_cast<std::size_t>(j) * dem.width + i] = dem.value(x, y);
    }
  }
  // Cells may be listed only when dem.noData holds a value.
  for (const auto& [i, j] : dem.noDataCells) cells[static_cast<std::size_t>(j) * dem.width + i] = *dem.noData;
  GDALRasterBand* band = dataset->GetRasterBand(1);
  if (dem.noData) band->SetNoDataValue(*dem.noData);
  // The buffer is 64-bit whatever the band is; GDAL converts to the band's type.
  const CPLErr written = band->RasterIO(GF_Write, 0, 0, dem.width, dem.height, cells.data(), dem.width, dem.height,
                                        GDT_Float64, 0, 0, nullptr);
  // Closed before the result is checked, so that a failed write releases the dataset too.
  GDALClose(dataset);
  if (written != CE_None) throw std::runtime_error("GDAL cannot write the cells of the DEM " + path.string());
  return path;
}
