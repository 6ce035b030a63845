// pleiades-host locate and project: image to ground and ground to image through the sensor model of
// a scene's generic-parameters record, for one point or for many, one a line.
//
// Pixel numbers are in the numbering --pixels names (pixel_numbering.h: the document's ROW/COL by
// default). Heights are metres above the WGS84 ellipsoid. With --refinement, pixels are the refined
// model's: locate turns a pixel back into the model's before it locates it, project corrects the
// model's answer.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/geometry/heights.h"
#include "host/program/commands.h"
#include "host/program/interruption.h"
#include "host/program/number_text.h"
#include "host/program/point_list.h"
#include "host/program/refinement_file.h"
#include "host/program/scene_geometry_road.h"
#include "host/program/shown_names.h"
#include "host/program/user_file.h"

using Json = nlohmann::ordered_json;

namespace {

enum class Direction { kLocate, kProject };

// The DEM the user names. A local file must be a regular one: it is opened first as every user's file
// is, without blocking (a FIFO there ends the command at once rather than holding it). A folder (a
// raster of several files, as an Arc/Info grid) and any name under which nothing lies go to GDAL as
// given: its virtual paths (/vsizip/..., /vsicurl/...), its subdatasets, or a file that is not there,
// which GDAL refuses.
std::unique_ptr<geometry::HeightSource> OpenDem(const std::filesystem::path& dem) {
  struct stat status {};
  if (stat(dem.c_str(), &status) == 0 ? !S_ISDIR(status.st_mode) : errno != ENOENT && errno != ENOTDIR) {
    try {
      const UserFile local(dem);
    } catch (const UnreadableFile& error) {
      throw geometry::GeometryError("cannot read the DEM " + dem.string() + ": " + error.what());
    }
  }
  return std::make_unique<geometry::DemHeights>(dem);
}

// The names of a point's input and output values, in the order they are written.
struct Names {
  const char* in[3];
  const char* out[2];
};
constexpr Names kLocateNames = {{"row", "col", "height"}, {"lon", "lat"}};
constexpr Names kProjectNames = {{"lon", "lat", "height"}, {"row", "col"}};

// One point's line: the input fields as given, the height used, and the answer or why there is none.
struct PointLine {
  std::string in[3];  // the text of each input value ("" when not given)
  double inValue[3] = {NAN, NAN, NAN};
  double out[2] = {NAN, NAN};
  std::string error;
};

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The lines of the answers, written whole (interruption.h's WriteLines): gathered into blocks of
// lines for a list read from a file, so that a long list costs a write for many lines, and each line
// as it is answered for a list read from standard input, which a person may be typing.
class PointWriter {
 public:
  PointWriter(Direction direction, const PointOptions& options)
      : names_(direction == Direction::kLocate ? kLocateNames : kProjectNames),
        outDecimals_(direction == Direction::kLocate ? 12 : 6),
        options_(options),
        eager_(!options.points || *options.points == "-") {}
  ~PointWriter() { Flush(); }
  PointWriter(const PointWriter&) = delete;
  PointWriter& operator=(const PointWriter&) = delete;

  void Header() {
    if (options_.json || !options_.header) return;
    Add(std::string(names_.in[0]) + "," + names_.in[1] + "," + names_.in[2] + "," + names_.out[0] + "," +
        names_.out[1]);
  }

  // One line, its line end added.
  void Add(const std::string& text) {
    pending_ += text;
    pending_ += '\n';
    if (eager_ || pending_.size() >= kBlock) Flush();
  }

  // Writes what is gathered. Out: false when it could not all be written (an interruption).
  bool Flush() {
    const bool written = WriteLines(pending_);
    pending_.clear();
    return written;
  }

  void Write(const PointLine& line) {
    std::string text;
    if (options_.json) {
      Json json;
      for (int k = 0; k < 3; ++k) {
        json[names_.in[k]] = std::isfinite(line.inValue[k]) ? Json(line.inValue[k]) : Json(nullptr);
      }
      if (line.error.empty()) {
        json[names_.out[0]] = line.out[0];
        json[names_.out[1]] = line.out[1];
      } else {
        json["error"] = line.error;
      }
      text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
      text = CsvField(line.in[0]) + "," + CsvField(line.in[1]) + "," + CsvField(line.in[2]);
      if (line.error.empty()) {
        text += "," + FixedText(line.out[0], outDecimals_) + "," + FixedText(line.out[1], outDecimals_);
      } else {
        text += ",,," + CsvField("error: " + line.error);
      }
    }
    Add(text);
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{64} << 10;
  Names names_;
  int outDecimals_;
  const PointOptions& options_;
  bool eager_;
  std::string pending_;
};

// How pixels are given and taken: their numbering, and the refinement of the model (none: identity).
struct Pixels {
  PixelOffset offset;
  std::optional<geometry::ImageCorrection> correction;
};

// Answers one point in place: line.in holds its text; the height, when not given, comes from heights.
void Answer(Direction direction, const SceneGeometry& scene, const geometry::HeightSource& heights,
            const Pixels& pixels, PointLine& line) {
  for (int k = 0; k < 3; ++k) {
    if (k == 2 && line.in[2].empty()) break;  // no height given
    const FieldNumber number = FiniteNumber(line.in[k]);
    if (!number.error.empty()) {
      line.error = number.error;
      return;
    }
    line.inValue[k] = number.value;
  }
  try {
    if (direction == Direction::kLocate) {
      geometry::ImagePoint record = pixels.offset.ToRecord({line.inValue[0], line.inValue[1]});
      double margin = 0.0;
      if (pixels.correction) {
        // The refined pixel is held to the image, and the model's may lie beyond its edges.
        const geometry::SensorModel& m = scene.model;
        if (!(record.row >= -0.5 && record.row <= m.rows - 0.5 && record.col >= -0.5 &&
              record.col <= m.columns - 0.5)) {
          throw geometry::GeometryError("the image point lies outside the image (" + std::to_string(m.rows) +
                                        " rows, " + std::to_string(m.columns) + " columns)");
        }
        record = pixels.correction->Invert(record);
        margin = kRefinedMargin;
      }
      const double row = record.row, col = record.col;
      const geometry::GroundLocation ground =
          std::isfinite(line.inValue[2]) ? geometry::ImageToGround(scene.model, row, col, line.inValue[2], margin)
                                         : geometry::ImageToGroundOn(scene.model, row, col, heights, margin);
      line.out[0] = ground.lon;
      line.out[1] = ground.lat;
      line.inValue[2] = ground.height;
    } else {
      if (!std::isfinite(line.inValue[2])) line.inValue[2] = heights.HeightAt(line.inValue[0], line.inValue[1]);
      const geometry::ImageLocation image = geometry::GroundToImage(
          scene.model, line.inValue[0], line.inValue[1], line.inValue[2], pixels.correction ? kRefinedMargin : 0.0);
      geometry::ImagePoint record{image.row, image.col};
      if (pixels.correction) {
        record = pixels.correction->Apply(record);
        // The refined answer is held to the image as the model's is without a refinement.
        constexpr double kEdge = 0.5 + 1e-6;
        if (record.row < -kEdge || record.row > scene.model.rows - kEdge) {
          throw geometry::GeometryError(
              "no line of the scene sees the ground point (it lies before or after the scene)");
        }
        if (record.col < -kEdge || record.col > scene.model.columns - kEdge) {
          throw geometry::GeometryError(
              "no line of the scene sees the ground point (it lies beside the scene, outside its columns)");
        }
      }
      const geometry::ImagePoint given = pixels.offset.FromRecord(record);
      line.out[0] = given.row;
      line.out[1] = given.col;
    }
  } catch (const geometry::GeometryError& error) {
    line.error = error.what();
  }
  if (line.in[2].empty() && std::isfinite(line.inValue[2])) line.in[2] = FixedText(line.inValue[2], 4);
}

// In: a line of a points list. Out: the point of its up to three fields, answered, or the line's error.
PointLine AnswerListLine(Direction direction, const SceneGeometry& scene, const geometry::HeightSource& heights,
                         const Pixels& pixels, const PointListLine& listed) {
  try {
    PointLine line;
    for (size_t k = 0; k < 3 && k < listed.fields.size(); ++k) line.in[k] = listed.fields[k];
    if (!listed.error.empty()) {
      line.error = listed.error;
    } else if (listed.fields.size() > 3) {
      line.error = "more than three values";  // the first three are echoed
    } else {
      Answer(direction, scene, heights, pixels, line);
    }
    return line;
  } catch (const std::bad_alloc&) {
    PointLine line;
    line.error = "line " + std::to_string(listed.number) + " could not be answered: out of memory";
    return line;
  }
}

int Run(Direction direction, const CommandInput& input, const PointOptions& options) {
  // The heights: a DEM, or a constant (0 unless given).
  std::unique_ptr<geometry::HeightSource> heights;
  try {
    if (!options.dem.empty()) {
      heights = OpenDem(options.dem);
    } else {
      heights = std::make_unique<geometry::ConstantHeight>(options.height.value_or(0.0));
    }
  } catch (const geometry::GeometryError& error) {
    std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }
  // The list is opened before the scene is run: a list that cannot be read fails at once.
  std::optional<PointList> points;
  if (options.points) {
    try {
      points.emplace(*options.points, kCommas);
    } catch (const UnreadablePointList& error) {
      std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
      return 1;
    }
  }
  return WithSceneGeometry(input, input.paths.front(), [&](const SceneGeometry& scene) {
    const PixelFrame frame = PixelFrameOf(options.pixels, scene, input.paths.front());
    if (!frame.note.empty()) std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(frame.note).c_str());
    Pixels pixels{frame.offset, std::nullopt};
    if (const std::shared_ptr<const Refinement>& refinement = options.refinement) {
      try {
        CheckRefinementScene(*refinement, scene);
      } catch (const RefinementError& error) {
        std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
        return 1;
      }
      pixels.correction = refinement->correction;
    }
    PointWriter writer(direction, options);
    writer.Header();
    if (!points) {
      PointLine line;
      line.in[0] = FixedText((*options.point)[0], 12);
      line.in[1] = FixedText((*options.point)[1], 12);
      if (options.height && options.dem.empty()) line.in[2] = FixedText(*options.height, 4);
      Answer(direction, scene, *heights, pixels, line);
      if (!line.error.empty()) {
        std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(line.error).c_str());
        return 1;
      }
      if (options.json) {
        writer.Write(line);
      } else if (direction == Direction::kLocate) {
        writer.Add(FixedText(line.out[0], 12) + "," + FixedText(line.out[1], 12) + "," + FixedText(line.inValue[2], 4));
      } else {
        writer.Add(FixedText(line.out[0], 6) + "," + FixedText(line.out[1], 6));
      }
      if (!writer.Flush()) return Interrupted() ? InterruptedExitStatus() : 1;
      return 0;
    }
    bool allAnswered = true;
    try {
      while (const PointListLine* listed = points->Next()) {
        if (Interrupted()) return InterruptedExitStatus();
        const PointLine line = AnswerListLine(direction, scene, *heights, pixels, *listed);
        allAnswered = allAnswered && line.error.empty();
        writer.Write(line);
      }
    } catch (const UnreadablePointList& error) {
      writer.Flush();
      WriteLines("", "pleiades-host: " + TerminalText(error.what()) + "\n");
      return 1;
    }
    if (!writer.Flush()) return Interrupted() ? InterruptedExitStatus() : 1;
    return allAnswered ? 0 : 1;
  });
}

}  // namespace

int RunLocate(const CommandInput& input, const PointOptions& options) {
  return Run(Direction::kLocate, input, options);
}

int RunProject(const CommandInput& input, const PointOptions& options) {
  return Run(Direction::kProject, input, options);
}
