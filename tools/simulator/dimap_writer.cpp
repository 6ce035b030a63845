/*
 * Builds the DIMAP document of a scene as a pugixml tree in memory and returns it as text; nothing
 * here touches the disk. WriteDimapDocument creates the root and calls one Add function per
 * top-level section, and each function appends below the node it is given, so the order of the
 * calls is the order of the elements. SensorStyle carries the wording, units and decimals that
 * differ between the sensors, while IsPhr chooses between whole blocks of different structure. The
 * optional tiling decides the data file names, the bits, the tile set and whether the RPC model is
 * named a second time.
 */
#include "tools/simulator/dimap_writer.h"

#include <pugixml.hpp>
#include <sstream>

#include "tools/simulator/number_text.h"
#include "tools/simulator/sensor_sections.h"
#include "tools/simulator/sun_and_ground.h"
#include "tools/simulator/viewing_angles.h"
#include "tools/simulator/xml_building.h"

namespace simulator {
namespace {

// Every choice of sensor here rests on this one test, so whatever is not Phr is written in the
// PNEO layout; a further sensor would need its own branch at each use.
bool IsPhr(const Scene& scene) { return scene.config.sensor == Sensor::Phr; }
const SensorStyle& StyleOf(const Scene& scene) { return IsPhr(scene) ? PhrStyle() : PneoStyle(); }

void AddMetadataIdentification(pugi::xml_node root, const SensorStyle& style) {
  pugi::xml_node id = AddElement(root, "Metadata_Identification");
  // AddText gives back the element it made, which is how the version attribute lands on
  // METADATA_FORMAT and not on its parent.
  AddText(id, "METADATA_FORMAT", "DIMAP").append_attribute("version") = "2.0";
  AddText(id, "METADATA_PROFILE", style.profile);
  AddText(id, "METADATA_SUBPROFILE", "PRODUCT");
  AddText(id, "METADATA_LANGUAGE", "en");
}

void AddDatasetIdentification(pugi::xml_node root, const Scene& scene) {
  pugi::xml_node id = AddElement(root, "Dataset_Identification");
  AddText(id, "DATASET_TYPE", "RASTER_SENSOR");
  // AddDatasetSources writes the same DS_ name as its SOURCE_ID; change both together or the
  // source no longer matches the dataset.
  AddText(id, "DATASET_NAME", "DS_" + scene.config.name).append_attribute("version") = "1.0";
}

// Shared by Dataset_Components and Geoposition_Models, so both places describe the model alike.
// The href is the bare name passed in, which a reader resolves beside the document, and pugixml
// copies the text, so the string need not outlive the call.
void AddRpcComponent(pugi::xml_node parent, const std::string& rpcComponent) {
  pugi::xml_node component = AddElement(parent, "Component");
  AddText(component, "COMPONENT_TITLE", "RPC Model");
  AddText(component, "COMPONENT_CONTENT", "Geoposition Model");
  AddText(component, "COMPONENT_TYPE", "DIMAP");
  AddElement(component, "COMPONENT_PATH").append_attribute("href") = rpcComponent.c_str();
}

// The ground position comes from the scene's own model at a whole pixel number, that is, at the
// pixel's centre; the footprint therefore joins the centres of the corner pixels, not their outer
// edges.
void AddFootprintPoint(pugi::xml_node parent, const char* name, const Scene& scene, int32_t row, int32_t column,
                       const SensorStyle& style) {
  const Geodetic g = GroundPointOfPixel(scene, row, column);
  pugi::xml_node point = AddElement(parent, name);
  AddText(point, "LON", ShortestText(g.lonDeg));
  AddText(point, "LAT", ShortestText(g.latDeg));
  // Only some styles give their vertices a height; it is the one ground height of the
  // configuration, the same for all points.
  if (style.vertexHeight) AddText(point, "H", ShortestText(scene.config.groundHeight));
  AddText(point, "COL", std::to_string(column));
  AddText(point, "ROW", std::to_string(row));
}

void AddDatasetContent(pugi::xml_node root, const Scene& scene, const SensorStyle& style,
                       const std::string& rpcComponent) {
  const int32_t rows = scene.config.rows, cols = scene.config.columns;
  pugi::xml_node content = AddElement(root, "Dataset_Content");
  AddText(content, "CLOUD_COVERAGE", "0", "percent");  // a simulated sky is clear
  // Without an RPC model the whole Dataset_Components element is left out, not written empty.
  if (!rpcComponent.empty()) AddRpcComponent(AddElement(content, "Dataset_Components"), rpcComponent);
  pugi::xml_node extent = AddElement(content, "Dataset_Extent");
  AddText(extent, "EXTENT_TYPE", style.extentType);
  // Pairs of row and column, going round the image from its first pixel. For 1000 rows and 2000
  // columns they are (1, 1), (1, 2000), (1000, 2000) and (1000, 1). The order makes a ring that
  // does not cross itself, and the first corner is not repeated at the end.
  const int32_t corners[4][2] = {{1, 1}, {1, cols}, {rows, cols}, {rows, 1}};
  for (const auto& [row, column] : corners) AddFootprintPoint(extent, "Vertex", scene, row, column, style);
  // The same MiddleOf picks the middle row and column in the Use_Area, so the centre point and the
  // middle located values speak of the same pixel.
  AddFootprintPoint(extent, "Center", scene, MiddleOf(rows), MiddleOf(cols), style);
}

void AddProductInformation(pugi::xml_node root, const Scene& scene) {
  pugi::xml_node delivery = AddElement(AddElement(root, "Product_Information"), "Delivery_Identification");
  AddText(delivery, "JOB_ID", "SIM_" + scene.config.name);
}

// This is the system of the footprint's longitudes and latitudes. The sensor model has a system of
// its own, geocentric, written by AddModelReferenceSystem; the two codes must not be swapped.
void AddCoordinateReferenceSystem(pugi::xml_node root) {
  pugi::xml_node crs = AddElement(root, "Coordinate_Reference_System");
  pugi::xml_node geodetic = AddElement(crs, "Geodetic_CRS");
  AddText(geodetic, "CRS_TABLES", "EPSG").append_attribute("version") = "6.3";
  AddText(geodetic, "GEODETIC_CRS_TYPE", "GEOGRAPHIC2D");
  AddText(geodetic, "GEODETIC_CRS_NAME", "WGS84");
  AddText(geodetic, "GEODETIC_CRS_CODE", "urn:ogc:def:crs:EPSG::4326");
  pugi::xml_node temporal = AddElement(crs, "Temporal_CRS");
  AddText(temporal, "CRS_TABLES", "ITU").append_attribute("version") = "0.0";
  AddText(temporal, "TEMPORAL_CRS_NAME", "UTC");
}

// A delivery's document names its RPC model here too, where GDAL's DIMAP driver looks for it.
void AddGeoposition(pugi::xml_node root, const std::string& geopositionRpc) {
  pugi::xml_node geoposition = AddElement(root, "Geoposition");
  pugi::xml_node raster = AddElement(geoposition, "Raster_CRS");
  AddText(raster, "RASTER_GEOMETRY", "SENSOR");
  // CENTER and an origin of 1 state the numbering used throughout: row 1, column 1 is the centre
  // of the first pixel, and the last pixel is (NROWS, NCOLS).
  AddText(raster, "PIXEL_ORIENTATION", "CENTER");
  AddText(raster, "PIXEL_CRS_TYPE", "POINT");
  AddText(raster, "PIXEL_ORIGIN", "1");
  // An empty name leaves Geoposition_Models out; WriteDimapDocument passes one whenever there is
  // no tiling, even if the scene has an RPC model.
  if (!geopositionRpc.empty())
    AddRpcComponent(AddElement(AddElement(geoposition, "Geoposition_Models"), "Rational_Function_Model"),
                    geopositionRpc);
}

void AddProcessingInformation(pugi::xml_node root, const Scene& scene, const SensorStyle& style) {
  pugi::xml_node settings = AddElement(AddElement(root, "Processing_Information"), "Product_Settings");
  AddText(settings, "PROCESSING_LEVEL", "SENSOR");
  AddText(settings, "SPECTRAL_PROCESSING", style.spectralProcessing);
  // PNEO documents say whether their products and RPC model were made with refraction; PHR ones
  // say nothing (and are made without it).
  if (!IsPhr(scene) || scene.config.refraction) {
    // A PNEO scene without refraction gets this block with false in both settings; a PHR scene
    // gets it only with refraction on, so there both read true. One flag of the configuration
    // feeds both, since image and RPC model come from the same scene.
    pugi::xml_node geometric = AddElement(settings, "Geometric_Settings");
    const char* made = scene.config.refraction ? "true" : "false";
    AddText(geometric, "ATMOSPHERIC_REFRACTION_SETTING", made);
    AddText(geometric, "ATMOSPHERIC_REFRACTION_SETTING_RPC", made);
  }
}

// Without a tiling, the one data file is the placeholder image NAME.tif beside NAME.xml.
void AddRasterData(pugi::xml_node root, const Scene& scene, const SensorStyle& style,
                   const std::optional<ImageTiling>& tiling) {
  // There are three cases, not two. No tiling names NAME.tif; a 1 x 1 tiling names
  // IMG_NAME_R1C1.TIF but is still written as untiled, without a Tile_Set; only two tiles or more
  // count as tiled. Since tiled implies a tiling, the code under it may dereference the optional.
  const bool tiled = tiling && tiling->tileRowCount * tiling->tileColumnCount > 1;
  pugi::xml_node raster = AddElement(root, "Raster_Data");
  // The two blocks are lambdas because the sensors want them in opposite orders; each appends to
  // raster when called, so the calls at the end settle the order.
  const auto addAccess = [&] {
    pugi::xml_node access = AddElement(raster, "Data_Access");
    AddText(access, "DATA_FILE_ORGANISATION", "BAND_COMPOSITE");
    AddText(access, "DATA_FILE_FORMAT", "image/tiff");
    AddText(access, "DATA_FILE_TILES", tiled ? "true" : "false");
    pugi::xml_node files = AddElement(access, "Data_Files");
    const int32_t tileRows = tiling ? tiling->tileRowCount : 1, tileColumns = tiling ? tiling->tileColumnCount : 1;
    // Tiles are listed row by row, counted from 1: a 2 x 2 tiling gives R1C1, R1C2, R2C1, R2C2.
    // Without a tiling both counts are 1 and the loops write a single Data_File.
    for (int32_t r = 1; r <= tileRows; ++r)
      for (int32_t c = 1; c <= tileColumns; ++c) {
        pugi::xml_node file = AddElement(files, "Data_File");
        file.append_attribute("tile_R") = std::to_string(r).c_str();
        file.append_attribute("tile_C") = std::to_string(c).c_str();
        // These names must agree with the files on disk: the tool writes the placeholder under the
        // same name plus .tif.
        const std::string href = tiling ? TileFileName(scene.config.name, r, c) : scene.config.name + ".tif";
        AddElement(file, "DATA_FILE_PATH").append_attribute("href") = href.c_str();
      }
  };
  const auto addDimensionsAndEncoding = [&] {
    pugi::xml_node dimensions = AddElement(raster, "Raster_Dimensions");
    AddText(dimensions, "NROWS", std::to_string(scene.config.rows));
    AddText(dimensions, "NCOLS", std::to_string(scene.config.columns));
    AddText(dimensions, "NBANDS", "1");
    if (tiled) {
      pugi::xml_node set = AddElement(dimensions, "Tile_Set");
      AddText(set, "NTILES", std::to_string(tiling->tileRowCount * tiling->tileColumnCount));
      pugi::xml_node regular = AddElement(set, "Regular_Tiling");
      // This is the size of a whole tile. The last row and column of tiles may be smaller, which a
      // reader works out from NROWS and NCOLS: 1001 rows in 2 tile rows give nrows 501, and the
      // second tile row holds 500.
      pugi::xml_node size = AddElement(regular, "NTILES_SIZE");
      size.append_attribute("nrows") = std::to_string(tiling->tileRows).c_str();
      size.append_attribute("ncols") = std::to_string(tiling->tileColumns).c_str();
      pugi::xml_node count = AddElement(regular, "NTILES_COUNT");
      count.append_attribute("ntiles_R") = std::to_string(tiling->tileRowCount).c_str();
      count.append_attribute("ntiles_C") = std::to_string(tiling->tileColumnCount).c_str();
      AddText(regular, "OVERLAP_ROW", "0");
      AddText(regular, "OVERLAP_COL", "0");
    }
    pugi::xml_node encoding = AddElement(raster, "Raster_Encoding");
    AddText(encoding, "DATA_TYPE", "INTEGER");
    // Without a tiling the image is an empty placeholder with no bits of its own, so 16 is stated.
    AddText(encoding, "NBITS", std::to_string(tiling ? tiling->bits : 16));
    AddText(encoding, "SIGN", "UNSIGNED");
    AddText(encoding, "COMPRESSION_TYPE", "LOSSLESS");
  };
  if (style.dimensionsBeforeAccess) {
    addDimensionsAndEncoding();
    addAccess();
  } else {
    addAccess();
    addDimensionsAndEncoding();
  }
}

// The ephemeris positions are earth-centred x, y, z in metres, so the model declares a geocentric
// system in place of the geographic one of the footprint.
void AddModelReferenceSystem(pugi::xml_node model) {
  pugi::xml_node crs = AddElement(model, "Coordinate_Reference_System");
  pugi::xml_node geodetic = AddElement(crs, "Geodetic_CRS");
  AddText(geodetic, "GEODETIC_CRS_TYPE", "GEOCENTRIC");
  AddText(geodetic, "GEODETIC_CRS_NAME", "WGS 1984");
  AddText(geodetic, "GEODETIC_CRS_CODE", "urn:ogc:def:crs:EPSG::4978");
  pugi::xml_node temporal = AddElement(crs, "Temporal_CRS");
  AddText(temporal, "CRS_TABLES", "ITU").append_attribute("version") = "0.0";
  AddText(temporal, "TEMPORAL_CRS_NAME", "UTC");
}

void AddTime(pugi::xml_node model, const Scene& scene, const SensorStyle& style) {
  pugi::xml_node time = AddElement(model, "Time");
  pugi::xml_node range = AddElement(time, "Time_Range");
  AddText(range, "START", FormatDimapTime(scene.config.start, 0.0, style.rangeDecimals));
  // The end is the time of the last row itself, not of a line after it. Both ends are offsets in
  // seconds from the configured start, printed with the sensor's number of decimals.
  AddText(range, "END", FormatDimapTime(scene.config.start, LineTime(scene, scene.config.rows), style.rangeDecimals));
  pugi::xml_node stamp = AddElement(time, "Time_Stamp");
  if (IsPhr(scene))
    AddPhrLinePeriod(stamp, scene);
  else
    AddPneoLinePeriod(stamp, scene);
}

void AddEphemeris(pugi::xml_node model, const Scene& scene) {
  pugi::xml_node ephemeris = AddElement(model, "Ephemeris");
  AddText(ephemeris, "EPHEMERIS_USED", "CORRECTED");
  pugi::xml_node list = AddElement(ephemeris, "Point_List");
  // The sample times are whole microseconds, so TIME with its six decimals gives each offset
  // without rounding. A finer time would be rounded in the text while the position stayed at the
  // unrounded instant; at an orbital speed of about 7.5 km/s, half a microsecond is nearly 4 mm,
  // far above the 0.1 mm the positions are written to.
  for (int64_t micros : EphemerisTimes(scene)) {
    const double t = static_cast<double>(micros) * 1e-6;
    // Position and velocity come from one state at the same t that is printed as TIME, so the
    // three texts of a point belong together.
    const OrbitState s = StateAtTime(scene, t);
    pugi::xml_node point = AddElement(list, "Point");
    AddText(point, "LOCATION_XYZ",
            FixedText(s.position.x, 4) + " " + FixedText(s.position.y, 4) + " " + FixedText(s.position.z, 4), "m");
    AddText(point, "VELOCITY_XYZ",
            FixedText(s.velocity.x, 7) + " " + FixedText(s.velocity.y, 7) + " " + FixedText(s.velocity.z, 7), "m/s");
    AddText(point, "TIME", FormatDimapTime(scene.config.start, t, 6));
  }
}

void AddRefinedModel(pugi::xml_node geometric, const Scene& scene, const SensorStyle& style) {
  pugi::xml_node model = AddElement(geometric, "Refined_Model");
  AddText(model, "MODEL_USED", "SENSOR");
  AddModelReferenceSystem(model);
  AddTime(model, scene, style);
  AddEphemeris(model, scene);
  // The parents are made here, in document order, before either branch fills them; the order of
  // the calls below then has no effect on the order of these elements.
  pugi::xml_node attitudes = AddElement(model, "Attitudes");
  pugi::xml_node instrument = AddElement(model, "Instrument_Configuration");
  pugi::xml_node calibration = AddElement(AddElement(model, "Geometric_Calibration"), "Instrument_Calibration");
  if (IsPhr(scene)) {
    AddPhrAttitudes(attitudes, scene);
    AddPhrInstrument(instrument, scene);
    AddPhrLookAngles(calibration, scene);
  } else {
    AddPneoAttitudes(attitudes, scene);
    AddPneoInstrument(instrument, scene);
    AddPneoLookAngles(calibration, scene);
  }
}

// Describes one pixel, at the given row and the middle column. All the values below must use that
// same row and column, or the angles, sun and distances would belong to different places.
void AddLocatedValues(pugi::xml_node useArea, const Scene& scene, const SensorStyle& style, const char* type,
                      int32_t row) {
  const int32_t column = MiddleOf(scene.config.columns);
  const ViewingAngles a = ViewingAnglesOfPixel(scene, row, column);
  pugi::xml_node values = AddElement(useArea, "Located_Geometric_Values");
  AddText(values, "LOCATION_TYPE", type);
  // Where the style leaves out COL and ROW, a reader can place the values only by LOCATION_TYPE
  // and TIME.
  if (style.useAreaPixel) {
    AddText(values, "COL", std::to_string(column));
    AddText(values, "ROW", std::to_string(row));
  }
  AddText(values, "TIME", FormatDimapTime(scene.config.start, LineTime(scene, row), style.useAreaDecimals));
  pugi::xml_node angles = AddElement(values, "Acquisition_Angles");
  AddText(angles, "VIEWING_ANGLE_ACROSS_TRACK", ShortestText(a.acrossTrack), "deg");
  AddText(angles, "VIEWING_ANGLE_ALONG_TRACK", ShortestText(a.alongTrack), "deg");
  AddText(angles, "VIEWING_ANGLE", ShortestText(a.viewing), "deg");
  AddText(angles, "INCIDENCE_ANGLE", ShortestText(a.incidence), style.incidenceUnit);
  // The sun is taken at this pixel's ground point and at the time of its line, so the three
  // entries of a scene differ slightly in both place and time.
  const Geodetic ground = GroundPointOfPixel(scene, row, column);
  const SunAngles sun = SunAnglesAt(scene.config.start, LineTime(scene, row), ground.lonDeg, ground.latDeg);
  pugi::xml_node solar = AddElement(values, "Solar_Incidences");
  AddText(solar, "SUN_AZIMUTH", ShortestText(sun.azimuth), "deg");
  AddText(solar, "SUN_ELEVATION", ShortestText(sun.elevation), "deg");
  const GroundSampleDistance gsd = GroundSampleDistanceOfPixel(scene, row, column);
  pugi::xml_node distance = AddElement(values, "Ground_Sample_Distance");
  AddText(distance, "GSD_ACROSS_TRACK", ShortestText(gsd.acrossTrack), "m");
  AddText(distance, "GSD_ALONG_TRACK", ShortestText(gsd.alongTrack), "m");
}

void AddGeometricData(pugi::xml_node root, const Scene& scene, const SensorStyle& style) {
  pugi::xml_node geometric = AddElement(root, "Geometric_Data");
  AddRefinedModel(geometric, scene, style);
  pugi::xml_node useArea = AddElement(geometric, "Use_Area");
  // First, middle and last row, matched by index with style.useAreaTypes, which must hold at least
  // three names in this same order.
  const int32_t rows[3] = {1, MiddleOf(scene.config.rows), scene.config.rows};
  for (int k = 0; k < 3; ++k) AddLocatedValues(useArea, scene, style, style.useAreaTypes[k], rows[k]);
}

void AddDatasetSources(pugi::xml_node root, const Scene& scene, const SensorStyle& style) {
  pugi::xml_node source = AddElement(AddElement(root, "Dataset_Sources"), "Source_Identification");
  AddText(source, "SOURCE_ID", "DS_" + scene.config.name);
  AddText(source, "SOURCE_TYPE", "Strip_Source");
  pugi::xml_node strip = AddElement(source, "Strip_Source");
  AddText(strip, "MISSION", style.mission);
  AddText(strip, "MISSION_INDEX", style.missionIndex);
  AddText(strip, "IMAGING_DATE", FormatDate(scene.config.start));
  const std::string start = FormatDimapTime(scene.config.start, 0.0, 1);
  // Keeps what follows the T between date and time, as the date has its own element. If there were
  // no T, find would give npos, adding 1 would wrap to 0, and the whole text would be kept.
  AddText(strip, "IMAGING_TIME", start.substr(start.find('T') + 1));
  AddText(strip, "BAND_MODE", "P");
}

}  // namespace

// Calls the sections in the order in which they must appear. The tree lives only in this function,
// and the caller gets a copy of its text.
std::string WriteDimapDocument(const Scene& scene, const std::string& rpcComponent,
                               const std::optional<ImageTiling>& tiling) {
  const SensorStyle& style = StyleOf(scene);
  pugi::xml_document document;
  // Without a declaration node pugixml would write a default one on saving, which names no
  // encoding.
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  document.append_child(pugi::node_comment)
      .set_value(" Simulated scene written by pleiades-simulate; see samples/README.md ");
  pugi::xml_node root = document.append_child("Dimap_Document");
  AddMetadataIdentification(root, style);
  AddDatasetIdentification(root, scene);
  // The RPC model is listed among the components with or without a tiling; only AddGeoposition
  // depends on it.
  AddDatasetContent(root, scene, style, rpcComponent);
  AddProductInformation(root, scene);
  AddCoordinateReferenceSystem(root);
  AddGeoposition(root, tiling ? rpcComponent : "");
  AddProcessingInformation(root, scene, style);
  AddRasterData(root, scene, style, tiling);
  AddGeometricData(root, scene, style);
  AddDatasetSources(root, scene, style);
  std::ostringstream text;
  // The encoding is given explicitly so that the bytes match the UTF-8 of the declaration; the
  // second argument is the indent for each level.
  document.save(text, "   ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace simulator
