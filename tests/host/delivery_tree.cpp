/*
 * Lays out a made-up delivery on disk and records, as it goes, the scenes, their tiles and how
 * many documents of each skipped kind a test should see reported. For a scene, the builder puts
 * the document down first, then the standard side files, then whatever else the document names,
 * and last the empty tiles. These steps share one result, so a write that adds a skipped document
 * must raise its counter too. The volume index ends the build, because it lists the scenes
 * gathered before it. Two further helpers complete single documents without the builder.
 */
#include "delivery_tree.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "host_run.h"
#include "tests/support/document_folders.h"

namespace fs = std::filesystem;

namespace {

// A hand-made DIMAP document: its Metadata_Identification and what follows it.
std::string DimapText(const std::string& profile, const std::string& subprofile, const std::string& body = "") {
  // The arguments go in unescaped, so they must already be valid XML, and a body has to bring its
  // own final line break.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dimap_Document>\n  <Metadata_Identification>\n"
         "    <METADATA_FORMAT version=\"2.0\">DIMAP</METADATA_FORMAT>\n"
         "    <METADATA_PROFILE>" +
         profile + "</METADATA_PROFILE>\n    <METADATA_SUBPROFILE>" + subprofile +
         "</METADATA_SUBPROFILE>\n    <METADATA_LANGUAGE>en</METADATA_LANGUAGE>\n  </Metadata_Identification>\n" +
         body + "</Dimap_Document>\n";
}

// Gives a body for DimapText, nested the way DataFiles looks it up. Tile names are relative to the
// document's folder.
std::string DataFilesText(const std::vector<std::string>& tiles) {
  std::string text = "  <Raster_Data>\n    <Data_Access>\n      <Data_Files>\n";
  for (const std::string& tile : tiles)
    text += "        <Data_File><DATA_FILE_PATH href=\"" + tile + "\"/></Data_File>\n";
  return text + "      </Data_Files>\n    </Data_Access>\n  </Raster_Data>\n";
}

// The image tiles a product document's data files name.
std::vector<std::string> DataFiles(const fs::path& document) {
  pugi::xml_document xml;
  if (!xml.load_file(document.c_str())) throw std::runtime_error("cannot parse " + document.string());
  std::vector<std::string> tiles;
  for (const pugi::xpath_node& node : xml.select_nodes("//Data_Files/Data_File/DATA_FILE_PATH")) {
    tiles.emplace_back(node.node().attribute("href").value());
  }
  // Callers take the first or last tile of a scene, so a document that names none stops the build
  // here.
  if (tiles.empty()) throw std::runtime_error("no data files in " + document.string());
  return tiles;
}

// "DIM_PHR1A_P_..._001.XML" (with or without a number prefix) -> "PHR1A_P_..._001".
std::string ProductName(const fs::path& document) {
  std::string name = document.stem().string();
  // A number prefix is cut along with the mark: in "001_DIM_PHR1A_P_1" the mark is at 4, so the
  // name starts at 8 and is "PHR1A_P_1". A stem without the mark is kept whole.
  const size_t dim = name.find("DIM_");
  return dim == std::string::npos ? name : name.substr(dim + 4);
}

// Good for one build: the counters and lists only grow, so a second build on the same object would
// count everything twice.
class Builder {
 public:
  Builder(const TempFolder& folder, const std::string& simulator) : folder_(folder), simulator_(simulator) {
    tree_.root = folder.Path() / "ORDER_7249969101";
  }

  DeliveryTree Build() {
    OrderFiles();
    // A bundle: a P and an MS product of the same order, each with its RPC model and lineage.
    const std::vector<fs::path> phr = RealDocuments("phr");
    // The path returned is the one stored in the scene list and used as the key of the tile map,
    // so tests can look up the tiles with it.
    tree_.loading = SensorProduct("IMG_PHR1A_P_001", phr.at(0));
    SensorProduct("IMG_PHR1A_MS_002", phr.at(1));
    SensorProduct("IMG_PHR1B_P_003", phr.at(2));
    tree_.failing = SensorProduct("IMG_PNEO3_P_004", RealDocuments("pneo").at(0));
    SimulatedProduct("IMG_PNEO3_P_005", "PNEO3_202309201048002_PAN_SEN_SIM");
    OrthoProduct("IMG_PHR1A_MS_006");
    Write("IMG_S7_P_007/DIM_S7_P_SIM.XML", DimapText("S7_SENSOR", "PRODUCT", DataFilesText({"IMG_S7_P_SIM_R1C1.TIF"})));
    Write("IMG_S7_P_007/IMG_S7_P_SIM_R1C1.TIF", "");
    ++tree_.otherProfiles;

    return VolumeIndex();
  }

  // Only simulated Pleiades Neo scenes of four tiles, each in its product folder, and what every
  // order holds: for a tree that needs no real document.
  DeliveryTree BuildSimulated(size_t scenes) {
    OrderFiles();
    for (size_t i = 1; i <= scenes; ++i) {
      // Pads to three digits: 7 gives "00" and "7", while 1000 gets no zeros. The min keeps the
      // unsigned subtraction from wrapping once a number has more than three digits. The number
      // also ends the scene's name, which keeps the simulator's outputs apart.
      const std::string number = std::to_string(i);
      SimulatedProduct("IMG_PNEO3_P_" + std::string(3 - std::min<size_t>(3, number.size()), '0') + number,
                       "PNEO3_202309201048002_PAN_SEN_SIM" + number);
    }
    return VolumeIndex();
  }

 private:
  void OrderFiles() {
    Write("INDEX.HTM", "<html><body>Delivery index</body></html>\n");
    // Starts with the JPEG signature, so it is an image by its bytes as well as by its name.
    // Neither file here has a counter, as check does not report them.
    Write("LIBRARY/LOGO.JPG", "\xFF\xD8\xFF\xE0 not really a picture");
  }

  DeliveryTree VolumeIndex() {
    std::string components = "  <Dataset_Content>\n    <Dataset_Components>\n";
    for (const fs::path& scene : tree_.scenes) {
      components += "      <Component><COMPONENT_TYPE>DIMAP</COMPONENT_TYPE><COMPONENT_PATH href=\"" +
                    fs::relative(scene, tree_.root).string() + "\"/></Component>\n";
    }
    Write("VOL_PHR.XML",
          DimapText("VOLUME", "SINGLE_VOLUME", components + "    </Dataset_Components>\n  </Dataset_Content>\n"));
    ++tree_.volumeIndexes;
    // Products are built in another order than a walk finds them: IMG_PHR1A_MS_002 sorts before
    // IMG_PHR1A_P_001. Tests also rely on the simulated scene, IMG_PNEO3_P_005, coming last.
    std::sort(tree_.scenes.begin(), tree_.scenes.end());
    return tree_;
  }

  // Takes a name relative to the order's root and makes it relative to the temporary folder:
  // "VOL_PHR.XML" becomes "ORDER_7249969101/VOL_PHR.XML".
  fs::path Write(const fs::path& name, const std::string& content) {
    return folder_.Write((tree_.root / name).lexically_relative(folder_.Path()).string(), content);
  }

  // The files every product folder holds besides its document and tiles.
  void ProductFiles(const fs::path& product, const std::string& name, bool lookUpTable) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The profile is the same as a scene's; the subprofile and the file name set the RPC model
    // apart.
    Write(product / ("RPC_" + name + ".XML"), DimapText(name.rfind("PNEO", 0) == 0 ? "PNEO_SENSOR" : "PHR_SENSOR",
                                                        "RPC", "  <Rational_Function_Model/>\n"));
    ++tree_.rpcModels;
    Write(product / ("PREVIEW_" + name + ".JPG"), "\xFF\xD8\xFF\xE0 preview");
    Write(product / ("ICON_" + name + ".JPG"), "\xFF\xD8\xFF\xE0 icon");
    Write(product / "LIBRARY/STYLE.XSL",
          "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
          "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    Write(product / ("LINEAGE/STRIP_DS_" + name + "_DIM.XML"), DimapText("PHR_SENSOR", "STRIP"));
    Write(product / ("LINEAGE/PROCESSING_" + name + "_DIM.XML"), DimapText("PHR_PROCESSING", "PRODUCT"));
    tree_.lineage += 2;
    Write(product / ("MASKS/CLD_" + name + "_MSK.GML"),
          "<?xml version=\"1.0\"?>\n<ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\"/>\n");
    if (lookUpTable) {
      Write(product / ("LUT_" + name + "_P.XML"), DimapText("PNEO_SENSOR", "LUT", "  <Look_Up_Tables/>\n"));
      ++tree_.lookUpTables;
    }
  }

  // Every other file the document names that the product folder does not hold yet, as a delivery
  // holds it: its lineage documents (DIMAP), masks (GML) and the rest (empty). Read here with
  // pugixml from the document's *_PATH elements and its style sheet.
  void NamedFiles(const fs::path& document) {
    pugi::xml_document xml;
    // By default pugixml drops processing instructions; without parse_pi the style sheet query
    // below would find nothing.
    if (!xml.load_file(document.c_str(), pugi::parse_default | pugi::parse_pi)) {
      throw std::runtime_error("cannot parse " + document.string());
    }
    std::vector<std::string> names;
    for (const pugi::xpath_node& node : xml.select_nodes("//*[@href]")) {
      const std::string element = node.node().name();
      // Tiles are left to AddScene, which also records them.
      if (element.ends_with("_PATH") && element != "DATA_FILE_PATH")
        names.emplace_back(node.node().attribute("href").value());
    }
    for (const pugi::xpath_node& node : xml.select_nodes("/processing-instruction('xml-stylesheet')")) {
      const std::string value = node.node().value();
      const size_t href = value.find("href=\"");
      // Cuts out the quoted value: in type="text/xsl" href="a.xsl" the match is at 16, the value
      // starts at 22 and the closing quote is at 27, so the length is 27 - 16 - 6 = 5.
      if (href != std::string::npos) names.push_back(value.substr(href + 6, value.find('"', href + 6) - href - 6));
    }
    for (const std::string& name : names) {
      const fs::path file = document.parent_path() / name;
      // Keeps what ProductFiles wrote, and makes a name given twice count once. ProductFiles must
      // therefore run first, or a lineage document both of them make would be counted twice.
      if (fs::exists(file)) continue;
      const std::string extension = fs::path(name).extension().string();
      const fs::path relative = file.lexically_relative(tree_.root);
      if (name.rfind("LINEAGE/", 0) == 0 && (extension == ".XML" || extension == ".xml")) {
        Write(relative, DimapText("PHR_SENSOR", "STRIP"));
        ++tree_.lineage;
      } else if (extension == ".GML") {
        Write(relative, "<?xml version=\"1.0\"?>\n<ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\"/>\n");
      } else {
        Write(relative, "");
      }
    }
  }

  fs::path AddScene(const fs::path& document, const std::vector<std::string>& tiles) {
    tree_.scenes.push_back(document);
    // The tiles keep the document's order, which tests use when they pick the first or last one.
    for (const std::string& tile : tiles) tree_.tiles[document].push_back(Write(document.parent_path() / tile, ""));
    return document;
  }

  // A real product document in a folder of its own, with the tiles its data files name.
  fs::path SensorProduct(const std::string& folder, const fs::path& real) {
    const std::string name = ProductName(real);
    const fs::path document =
        folder_.Copy(real, ((tree_.root / folder / real.filename()).lexically_relative(folder_.Path())).string());
    ProductFiles(folder, name, name.rfind("PNEO", 0) == 0);
    NamedFiles(document);
    return AddScene(document, DataFiles(real));
  }

  // A simulated Pleiades Neo scene whose document names four tiles.
  void SimulatedProduct(const std::string& folder, const std::string& name) {
    // Beside the order's root, not in it, so that a walk of the delivery does not meet the
    // simulator's own output.
    const fs::path work = folder_.Path() / "simulator";
    const HostRun run = RunProgram(simulator_, {"--sensor", "pneo", "--out", work.string(), "--name", name});
    if (run.exitStatus != 0) throw std::runtime_error("the simulator failed: " + run.err);
    pugi::xml_document xml;
    if (!xml.load_file((work / (name + ".xml")).c_str())) throw std::runtime_error("cannot parse the simulated scene");
    // The simulator's own tile list is replaced by four names, so that the scene has several tiles
    // to remove or to ask about.
    pugi::xml_node files = xml.select_node("//Data_Files").node();
    while (files.first_child()) files.remove_child(files.first_child());
    std::vector<std::string> tiles;
    for (const char* tile : {"R1C1", "R1C2", "R2C1", "R2C2"}) {
      tiles.push_back("IMG_" + name + "_" + tile + ".JP2");
      files.append_child("Data_File").append_child("DATA_FILE_PATH").append_attribute("href") = tiles.back().c_str();
    }
    const fs::path document = tree_.root / folder / ("DIM_" + name + ".XML");
    // Saving with pugixml does not create folders, and this is the first file of the product.
    fs::create_directories(document.parent_path());
    if (!xml.save_file(document.c_str())) throw std::runtime_error("cannot write " + document.string());
    ProductFiles(folder, name, true);
    NamedFiles(document);
    AddScene(document, tiles);
  }

  void OrthoProduct(const std::string& folder) {
    const std::string name = "PHR1A_MS_201303310839568_ORT_620285101-002";
    const std::string tile = "IMG_" + name + "_R1C1.JP2";
    // Kept out of the scene list, and so out of the volume index and the tile map; it has only its
    // own counter.
    tree_.ortho =
        Write(fs::path(folder) / ("DIM_" + name + ".XML"), DimapText("PHR_ORTHO", "PRODUCT", DataFilesText({tile})));
    tree_.orthoTile = Write(fs::path(folder) / tile, "");
    ++tree_.orthoProducts;
  }

  // Held by reference: the folder must outlive the builder, which here lasts for a single call.
  const TempFolder& folder_;
  std::string simulator_;
  DeliveryTree tree_;
};

}  // namespace

DeliveryTree MakeDeliveryTree(const TempFolder& folder, const std::string& simulator) {
  return Builder(folder, simulator).Build();
}

DeliveryTree MakeSimulatedDeliveryTree(const TempFolder& folder, const std::string& simulator, size_t scenes) {
  return Builder(folder, simulator).BuildSimulated(scenes);
}

fs::path CopyCompleteSample(const TempFolder& folder, const std::string& sensor, const fs::path& stem) {
  // The extension is appended rather than replaced, so a dot in the stem survives: "v1.2" becomes
  // "v1.2.xml".
  fs::path document = folder.Copy(SampleDocument(sensor), stem.string() + ".xml");
  folder.Write(stem.string() + ".tif", "");
  const fs::path beside = stem.parent_path();
  folder.Write((beside / SampleImage(sensor).filename()).string(), "");
  folder.Copy(SampleRpc(sensor), (beside / SampleRpc(sensor).filename()).string());
  return document;
}

std::vector<fs::path> MakeTilesOf(const fs::path& document, size_t leftOut) {
  const std::vector<std::string> tiles = DataFiles(document);
  std::vector<fs::path> missing;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const fs::path tile = document.parent_path() / tiles[i];
    // Adding instead of subtracting avoids wrapping when more tiles are left out than exist; then
    // all are. With 4 tiles and 1 left out, only i = 3 meets 3 + 1 >= 4. A tile left out is
    // listed, not deleted if already there.
    if (i + leftOut >= tiles.size()) {
      missing.push_back(tile);
      continue;
    }
    // Creates the file, or empties an existing one. A stream that fails to open does not throw by
    // default, hence the check that follows.
    std::ofstream(tile).flush();
    if (!fs::is_regular_file(tile)) throw std::runtime_error("cannot write " + tile.string());
  }
  return missing;
}
