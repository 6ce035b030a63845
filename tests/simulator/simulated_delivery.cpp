/*
 * Runs the two programs under test and turns what they leave behind into plain values that tests
 * can compare. One function reads the image layout out of the XML document, another reads pixels
 * through GDAL, and since both count rows and columns from 0, a file's place in the layout can be
 * held directly against its raster. Point lists go out as comma-separated text and command output
 * comes back through a strict parser. The readers and the writer throw std::runtime_error on input
 * or output they cannot use.
 */
#include "tests/simulator/simulated_delivery.h"

#include <gdal_priv.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "tools/simulator/number_text.h"
#include "tools/simulator/wgs84.h"

namespace simulator_test {

ProcessRun Simulate(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{PLEIADES_SIMULATE_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunToEnd(argv);
}

ProcessRun Host(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{PLEIADES_HOST_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunToEnd(argv);
}

DocumentImage ReadDocumentImage(const std::filesystem::path& document) {
  pugi::xml_document xml;
  // The load fails for an absent file as well as for malformed XML. Further down pugixml hands
  // back null nodes for absent elements, so a document without NROWS gives 0 rows instead of an
  // exception.
  if (!xml.load_file(document.c_str())) throw std::runtime_error("cannot parse " + document.string());
  const pugi::xml_node raster = xml.child("Dimap_Document").child("Raster_Data");
  const pugi::xml_node dimensions = raster.child("Raster_Dimensions");
  DocumentImage image;
  image.rows = dimensions.child("NROWS").text().as_int();
  image.columns = dimensions.child("NCOLS").text().as_int();
  image.bits = raster.child("Raster_Encoding").child("NBITS").text().as_int();
  image.tilesFlag = std::string(raster.child("Data_Access").child_value("DATA_FILE_TILES")) == "true";
  const pugi::xml_node set = dimensions.child("Tile_Set");
  image.tileSet = bool(set);
  // Without a tile set the whole image counts as one tile, so the arithmetic for the data files
  // below works for both layouts.
  image.tileRows = image.rows;
  image.tileColumns = image.columns;
  if (set) {
    const pugi::xml_node regular = set.child("Regular_Tiling");
    image.tileCount = set.child("NTILES").text().as_int();
    image.tileRows = regular.child("NTILES_SIZE").attribute("nrows").as_int();
    image.tileColumns = regular.child("NTILES_SIZE").attribute("ncols").as_int();
    image.tileRowCount = regular.child("NTILES_COUNT").attribute("ntiles_R").as_int();
    image.tileColumnCount = regular.child("NTILES_COUNT").attribute("ntiles_C").as_int();
    // The default of -1 makes an absent overlap element throw just like a non-zero one. The first
    // row and column of each file below are right only for tiles that do not overlap.
    if (regular.child("OVERLAP_ROW").text().as_int(-1) != 0 || regular.child("OVERLAP_COL").text().as_int(-1) != 0)
      throw std::runtime_error(document.string() + ": its tiles overlap");
  }
  for (const pugi::xml_node file : raster.child("Data_Access").child("Data_Files").children("Data_File")) {
    DocumentImage::File f;
    f.tileRow = file.attribute("tile_R").as_int();
    f.tileColumn = file.attribute("tile_C").as_int();
    f.href = file.child("DATA_FILE_PATH").attribute("href").value();
    // Tile numbers start at 1 and pixels at 0. With 5000 rows and tiles of 2048, tile row 3 starts
    // at 2 * 2048 = 4096, and the minimum below cuts it to the 904 rows that are left.
    f.firstRow = (f.tileRow - 1) * image.tileRows;
    f.firstColumn = (f.tileColumn - 1) * image.tileColumns;
    f.rows = std::min(image.tileRows, image.rows - f.firstRow);
    f.columns = std::min(image.tileColumns, image.columns - f.firstColumn);
    image.files.push_back(f);
  }
  return image;
}

Raster ReadRaster(const std::filesystem::path& image) {
  // The deleter closes the dataset on the throwing paths too. GDAL needs its drivers registered
  // before this call.
  const std::unique_ptr<GDALDataset, decltype(&GDALClose)> dataset(
      GDALDataset::Open(image.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY), &GDALClose);
  if (!dataset) throw std::runtime_error("GDAL cannot open " + image.string());
  Raster r;
  r.rows = dataset->GetRasterYSize();
  r.columns = dataset->GetRasterXSize();
  // The cast comes before the product so that a large image does not overflow int.
  r.values.resize(static_cast<size_t>(r.rows) * r.columns);
  // GDAL converts the band's own pixel type to 32-bit unsigned while reading. The two zero
  // spacings mean packed pixels and rows, which is the order Raster::At relies on.
  if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, r.columns, r.rows, r.values.data(), r.columns, r.rows,
                                          GDT_UInt32, 0, 0, nullptr) != CE_None)
    throw std::runtime_error("GDAL cannot read " + image.string());
  return r;
}

std::filesystem::path WritePoints(const std::filesystem::path& folder, const std::string& name,
                                  const std::vector<std::vector<double>>& points) {
  std::filesystem::path path = folder / name;
  std::ofstream file(path);
  for (const std::vector<double>& p : points) {
    std::string line;
    // The comma is added only once the line holds something, so it falls between numbers and not
    // before the first.
    for (double v : p) line += (line.empty() ? "" : ",") + simulator::ShortestText(v);
    file << line << "\n";
  }
  if (!file) throw std::runtime_error("cannot write " + path.string());
  return path;
}

// An empty line gives an empty list, and a header line throws because its text does not parse as a
// number.
std::vector<std::vector<double>> CsvNumbers(const std::string& out) {
  std::vector<std::vector<double>> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) {
    std::vector<double> values;
    const char* at = line.data();
    const char* end = at + line.size();
    while (at < end) {
      double v = 0.0;
      const auto [next, error] = std::from_chars(at, end, v);
      if (error != std::errc()) throw std::runtime_error("not a line of numbers: " + line);
      values.push_back(v);
      at = next + (next < end && *next == ',' ? 1 : 0);
      // If no comma was skipped and text remains, something else follows the number: "1 2" throws
      // here, while "1,,2" already fails in from_chars at the second comma.
      if (next == at && next != end) throw std::runtime_error("not a line of numbers: " + line);
    }
    lines.push_back(std::move(values));
  }
  return lines;
}

// This is the straight chord between the two Earth-fixed points, not a distance along the
// ellipsoid, so a height difference counts as well.
double Metres(double lonA, double latA, double heightA, double lonB, double latB, double heightB) {
  return simulator::Norm(simulator::EarthFixedFromGeodetic({lonA, latA, heightA}) -
                         simulator::EarthFixedFromGeodetic({lonB, latB, heightB}));
}

}  // namespace simulator_test
