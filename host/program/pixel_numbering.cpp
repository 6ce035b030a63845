#include "host/program/pixel_numbering.h"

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

PixelOffset PixelOffsetOf(PixelNumbering numbering, const SceneGeometry& scene) {
  switch (numbering) {
    case PixelNumbering::kDocument:
      return {static_cast<double>(scene.pixelOrigin), static_cast<double>(scene.pixelOrigin)};
    case PixelNumbering::kZeroBased:
      return {};
  }
  return {};
}
