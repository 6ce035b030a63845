// A delivery laid out as the ground segment ships one, made in a temporary folder for a test: per
// order a volume index VOL_PHR.XML and INDEX.HTM; per product a folder IMG_*_<n>/ holding its DIM_
// document, an RPC model, the image tiles the document's data files name (empty), a preview, an
// icon, LIBRARY/STYLE.XSL, LINEAGE/*.XML and MASKS/*.GML; a Pleiades Neo product adds a look-up
// table LUT_*.XML; and every other file its document names (lineage, masks), so that each product
// is complete. The product documents are the real ones beside the project and a simulated
// Pleiades Neo scene of four tiles; the other DIMAP files are small hand-made documents, as are an
// ortho product and a document of another profile.
#ifndef PLEIADES_TESTS_HOST_DELIVERY_TREE_H
#define PLEIADES_TESTS_HOST_DELIVERY_TREE_H

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

struct DeliveryTree {
  std::filesystem::path root;
  // The product documents of the two sensor profiles, in the order a walk finds them.
  std::vector<std::filesystem::path> scenes;
  // Each scene's image tiles.
  std::map<std::filesystem::path, std::vector<std::filesystem::path>> tiles;
  std::filesystem::path loading;  // a scene that loads: a real Pleiades document of two tiles
  std::filesystem::path failing;  // a scene the plug-in refuses to load: a trimmed Pleiades Neo document
  std::filesystem::path ortho;    // the ortho product's document
  std::filesystem::path orthoTile;
  // Skipped DIMAP files by what check calls them ("RPC models", "volume index", ...).
  size_t rpcModels = 0, volumeIndexes = 0, lineage = 0, lookUpTables = 0, orthoProducts = 0, otherProfiles = 0;
};

// In: the folder to make it in; the simulator program. Throws std::runtime_error when a real document
// or the simulator cannot be used.
DeliveryTree MakeDeliveryTree(const TempFolder& folder, const std::string& simulator);

// The same order of simulated Pleiades Neo scenes only (IMG_PNEO3_P_001/ ...), each of four tiles
// with its RPC model, look-up table, lineage, masks, preview and icon: needs no real document.
// Throws std::runtime_error when the simulator fails.
DeliveryTree MakeSimulatedDeliveryTree(const TempFolder& folder, const std::string& simulator, size_t scenes);

// In: a folder, a sample's sensor ("phr", "pneo"), a path in the folder without extension. Copies
// the sample's document to stem.xml beside an empty stem.tif, with the two files the document names
// beside it under their own names: its tile (empty) and its RPC model (a copy), so that the scene is
// complete. Out: the document.
std::filesystem::path CopyCompleteSample(const TempFolder& folder, const std::string& sensor,
                                         const std::filesystem::path& stem);

// In: a copy of a product document, how many of its tiles to leave out. Makes every
// tile its data files name (empty) but the last `leftOut`. Out: the tiles left out.
std::vector<std::filesystem::path> MakeTilesOf(const std::filesystem::path& document, size_t leftOut = 0);

#endif  // PLEIADES_TESTS_HOST_DELIVERY_TREE_H
