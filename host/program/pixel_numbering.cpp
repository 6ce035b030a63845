#include "host/program/pixel_numbering.h"

#include "host/rpc/pixel_numbering.h"

std::optional<PixelNumbering> PixelNumberingNamed(std::string_view name) {
  for (const PixelNumberingRule& rule : kPixelNumberings) {
    if (name == rule.name) return rule.numbering;
  }
  return std::nullopt;
}

const char* PixelNumberingName(PixelNumbering numbering) {
  for (const PixelNumberingRule& rule : kPixelNumberings) {
    if (numbering == rule.numbering) return rule.name;
  }
  return "";
}

std::string PixelNumberingHelp() {
  std::string help = "how rows and columns are numbered:";
  for (const PixelNumberingRule& rule : kPixelNumberings) {
    help += std::string(" ") + rule.name + (&rule == &kPixelNumberings[0] ? " (default): " : ": ") + rule.rule + ";";
  }
  help.back() = '.';
  return help;
}

namespace {

// The tile of the scene the file named is, when it is one.
const TilePlacement* NamedTile(const SceneGeometry& scene, const std::filesystem::path& named) {
  if (scene.document.Empty() || named.filename() == scene.document.Shown().filename()) return nullptr;
  return scene.tiles.Find(named);
}

}  // namespace

PixelFrame PixelFrameOf(PixelNumbering numbering, const SceneGeometry& scene, const std::filesystem::path& named) {
  const TilePlacement* tile = NamedTile(scene, named);
  PixelFrame frame;
  switch (numbering) {
    case PixelNumbering::kDocument:
      frame.offset = {static_cast<double>(scene.pixelOrigin), static_cast<double>(scene.pixelOrigin)};
      break;
    case PixelNumbering::kZeroBased:
      break;
    case PixelNumbering::kGdal: {
      const rpc::FileOrigin origin =
          tile ? rpc::FileOrigin{static_cast<double>(tile->firstRow), static_cast<double>(tile->firstCol)}
               : rpc::FileOrigin{};
      frame.offset = {rpc::GdalPixelRow(0.0, origin), rpc::GdalPixelCol(0.0, origin)};
      return frame;
    }
  }
  // A tile at the scene's first pixel is numbered as the scene is (but for GDAL's half pixel): only one
  // further in can put a point read off it in GDAL or QGIS kilometres away.
  if (tile && (tile->firstRow != 0 || tile->firstCol != 0)) {
    frame.note = named.filename().string() + " is a tile of " + scene.document.Shown().filename().string() +
                 " (its first pixel at ROW " + std::to_string(tile->firstRow + scene.pixelOrigin) + ", COL " +
                 std::to_string(tile->firstCol + scene.pixelOrigin) + "): rows and columns are the scene's (--pixels " +
                 PixelNumberingName(numbering) +
                 "), not the tile's own line and pixel that GDAL and QGIS show, which --pixels gdal takes";
  }
  return frame;
}
