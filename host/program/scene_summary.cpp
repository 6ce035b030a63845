// Reads the tree and the generic-parameters record for the summary. Every pointer of the tree is
// tested before use: the summary must show a part-filled tree, not crash on it.
#include "host/program/scene_summary.h"

#include <array>
#include <charconv>
#include <iomanip>
#include <string>

#include "host/program/number_text.h"
#include "host/program/shown_names.h"

namespace {

// A text of the document, shown on a terminal.
std::string Text(const ZkChar* text) { return text == nullptr ? "(none)" : TerminalText(zktxt::ToUtf8(text)); }

// The shortest form that reads back as the same number (for values as the document wrote them).
std::string Exact(double value) {
  // to_chars uses no locale and writes no terminating zero, so the string is built from the start
  // of the buffer and the returned end. 64 characters are ample: the longest shortest form of a
  // double takes 24, and 0.1 gives just "0.1".
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

// The label is padded to 18 characters, so values start after 21 characters on each line; a longer
// label is not cut and pushes its value to the right. setw lasts for one output, while std::left
// stays set on the stream.
void Line(std::ostream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(18) << label << ' ' << value << '\n';
}

// Shows the first source alone, however many the tree holds; count and items are both tested
// before items[0] is touched. The profile does not depend on the sources and is written without
// them.
void WriteScene(std::ostream& out, const DimData& tree) {
  if (tree.metadataId != nullptr) Line(out, "profile", Text(tree.metadataId->profile));
  const DimSources* sources = tree.sources;
  if (sources != nullptr && sources->count > 0 && sources->items != nullptr && sources->items[0].sceneSource) {
    const DimSceneSource& scene = *sources->items[0].sceneSource;
    Line(out, "scene",
         "imaging mode " + Text(scene.imagingMode) + ", incidence angle " + FixedText(scene.incidenceAngle, 3) +
             " deg, across-track viewing angle " + FixedText(scene.viewingAngleAcrossTrack, 3) + " deg");
  }
}

// The tree gives the time as text; the generic parameters, when present, add their own date and
// second of the day in parentheses. Without a time stamp in the tree nothing is written, even if
// there are parameters.
void WriteTime(std::ostream& out, const DimData& tree, const GenericParameters* parameters) {
  const DimSensorModel* model = tree.geometry != nullptr ? tree.geometry->sensorModel : nullptr;
  if (model == nullptr || model->timeStamp == nullptr) return;
  std::string time = Text(model->timeStamp->referenceTime);
  if (parameters != nullptr) {
    time +=
        " (date " + Text(parameters->date) + ", " + FixedText(parameters->referenceSecondsOfDay, 6) + " s of the day)";
  }
  Line(out, "reference time", time);
}

void WriteSize(std::ostream& out, const DimData& tree) {
  if (tree.rasterDimensions == nullptr) return;
  const DimRasterDimensions& size = *tree.rasterDimensions;
  std::string text = FixedText(size.nCols, 0) + " columns x " + FixedText(size.nRows, 0) + " rows x " +
                     FixedText(size.nBands, 0) + (size.nBands == 1.0 ? " band" : " bands");
  // The encoding is a record of its own that may be missing; the size is then shown without bits
  // and data type.
  if (tree.rasterEncoding != nullptr) {
    text += ", " + std::to_string(tree.rasterEncoding->nBits) + " bits " + Text(tree.rasterEncoding->dataType);
  }
  Line(out, "size", text);
}

void WriteFootprint(std::ostream& out, const DimData& tree) {
  std::string system;
  if (tree.coordRefSys != nullptr && tree.coordRefSys->projection != nullptr) {
    const DimProjection& projection = *tree.coordRefSys->projection;
    system = Text(projection.projCode) + ", " + Text(projection.projName);
  }
  // frameVertices leads to a second pointer, so both levels are tested. Without a frame nothing is
  // written, not even the projection gathered above.
  const DimFrameVertices* frame = tree.frameVertices != nullptr ? *tree.frameVertices : nullptr;
  if (frame == nullptr) return;
  Line(out, "footprint", std::to_string(frame->count) + " vertices" + (system.empty() ? "" : " (" + system + ")"));
  // The array is tested in the loop condition, so a frame with a count but no array still shows
  // its count, then no rows. A zero or negative count gives no rows either.
  for (int32_t i = 0; frame->vertices != nullptr && i < frame->count; ++i) {
    const DimFrameVertex& v = frame->vertices[i];
    out << "    lon " << FixedText(v.lon, 8) << "  lat " << FixedText(v.lat, 8) << "  row " << Exact(v.row) << "  col "
        << Exact(v.col) << '\n';
  }
}

void WriteGeometry(std::ostream& out, const DimData& tree) {
  const DimGeometry* geometry = tree.geometry;
  if (geometry == nullptr) return;
  if (geometry->ephemeris != nullptr && geometry->ephemeris->points != nullptr) {
    Line(out, "ephemeris", std::to_string(geometry->ephemeris->points->count) + " points");
  }
  const DimAttitudes* attitudes = geometry->attitudes != nullptr ? *geometry->attitudes : nullptr;
  // Polynomials win when the tree holds both forms; with neither, no attitude line appears.
  if (attitudes != nullptr && attitudes->polynomials != nullptr) {
    Line(out, "attitude", "quaternion polynomials of order " + std::to_string(attitudes->polynomials->order));
  } else if (attitudes != nullptr && attitudes->list != nullptr) {
    Line(out, "attitude", "list of " + std::to_string(attitudes->list->count) + " quaternions");
  }
}

std::string SampleText(const GenericSample& s) {
  return "t " + FixedText(s.relTime, 6) + " s  position (" + FixedText(s.posX, 3) + ", " + FixedText(s.posY, 3) + ", " +
         FixedText(s.posZ, 3) + ")  velocity (" + FixedText(s.velX, 6) + ", " + FixedText(s.velY, 6) + ", " +
         FixedText(s.velZ, 6) + ")  angles (" + FixedText(s.angle1, 9) + ", " + FixedText(s.angle2, 9) + ", " +
         FixedText(s.angle3, 9) + ") rad";
}

void WriteParameters(std::ostream& out, const GenericParameters& p) {
  Line(out, "focal length", FixedText(p.focalLength, 3) + " mm, pixel size " + Exact(p.pixelSize) + " mm");
  Line(out, "line period", Exact(p.linePeriod) + " s");
  Line(out, "samples", std::to_string(p.sampleCount));
  // With a count of 0 the last index would be -1, so the count is tested along with the pointer. A
  // single sample is shown twice, as first and as last.
  if (p.samples == nullptr || p.sampleCount < 1) return;
  // The two leading blanks belong to the label and count toward its 18 characters: the row looks
  // nested while its value stays aligned.
  Line(out, "  first", SampleText(p.samples[0]));
  Line(out, "  last", SampleText(p.samples[p.sampleCount - 1]));
}

}  // namespace

// documentLines goes out unchanged between the scene and the time, so it must bring its own
// indentation, escaping and line ends. The generic parameters are tested apart from the tree and
// are written even when there is no tree.
void WriteSceneSummary(std::ostream& out, const SceneTarget& target, const std::string& instanceName,
                       const SceneRoad& road, const std::string& documentLines) {
  out << TerminalText(target.Named().string()) << '\n';
  Line(out, "plug-in instance", TerminalText(instanceName));
  const ZkChar* supportFile = road.supportFiles.SupportFile();
  // The path is mapped back to the user's name first, so a presented scene.xml appears as the
  // document it leads to, and only then escaped.
  Line(out, "support file",
       supportFile == nullptr ? "(none)" : TerminalText(target.ShownPath(PathOfHostText(supportFile)).string()));
  Line(out, "valid", road.validity.Valid() ? "yes" : "no");
  const DimData* tree = road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr;
  if (tree != nullptr) WriteScene(out, *tree);
  out << documentLines;
  if (tree != nullptr) {
    WriteTime(out, *tree, road.Parameters());
    WriteSize(out, *tree);
    WriteFootprint(out, *tree);
    WriteGeometry(out, *tree);
  }
  if (road.Parameters() != nullptr) WriteParameters(out, *road.Parameters());
}
