/*
 * Gives the robustness tests a plug-in loaded once per process, the paths of two starting
 * documents, and a runner that writes given bytes to a temporary folder and takes the road on
 * them.
 */
#include "tests/robustness/road_fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/fixtures/temp_folder.h"

const PluginLibrary& Plugin() {
  static const PluginLibrary plugin(PLEIADES_PLUGIN_PATH);
  return plugin;
}

std::filesystem::path RealPhrDocument() {
  return std::filesystem::path(PLEIADES_SHARED_DIMAP) / "phr" / "DIM_PHR1B_P_202501190507591_SEN_7249970101-1.XML";
}

std::filesystem::path PneoSample() {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(PLEIADES_SOURCE_DIR) / "samples" / "pneo")) {
    if (entry.path().extension() == ".xml") return entry.path();
  }
  throw std::runtime_error("no support file in samples/pneo");
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RoadOutcome RunRoadOn(std::string_view supportFileBytes, InjectedFault fault) {
  const TempFolder folder;
  // No scene.tif is created here: the road swaps the image name's extension for .xml, so the
  // support file has to be called scene.xml.
  folder.Write("scene.xml", supportFileBytes);
  return RunWholeRoad(Plugin().Exports(), (folder.Path() / "scene.tif").string(), fault);
}
