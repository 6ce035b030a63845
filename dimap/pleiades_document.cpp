// PleiadesDimapDocument: every getter reads its section from the document's one parse; and the
// out-of-line members of the value classes the getters return.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "dimap/document_cache.h"
#include "dimap/element_reading.h"
#include "dimap/parsed_document.h"
#include "dimap/value_text.h"
#include "dimap/wide_text.h"

using zkdimap::DegreesValue;
using zkdimap::DoubleList;
using zkdimap::DoubleValue;
using zkdimap::Int32Value;
using zkdimap::Optional;
using zkdimap::Quantity;
using zkdimap::Required;
using zkdimap::UnitsPerBase;
using zkdimap::WideText;

namespace {

// Marks an optional number that the document does not write. NaN is unequal even to itself, so it
// has to be tested with std::isnan, not with ==.
constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

// Counts the getter as a library operation, then runs read on the document's root with errors that
// name the document.
template <typename Read>
auto Guarded(const PleiadesDimapDocument::Parsed& parsed, Read&& read) -> decltype(read(parsed.root)) {
  // Stands outside InDocument, so a failure thrown here goes out as it is, without the document's
  // path in front.
  zkdimap::CountOperation();
  return zkdimap::InDocument(parsed.path, [&] { return read(parsed.root); });
}

pugi::xml_node RefinedModel(pugi::xml_node root) { return Required(root, "Geometric_Data/Refined_Model"); }

// The unit of a time or length value written without one: PHR documents write milliseconds and metres
// bare; PNEO documents always name their units, so there a bare value is an error.
std::string_view BareUnit(const PleiadesDimapDocument::Parsed& parsed, const char* phrUnit) {
  // The empty view tells UnitsPerBase that there is no default unit to fall back on.
  return parsed.profile == PleiadesProfile::kPhr ? std::string_view(phrUnit) : std::string_view();
}

// The element's value in metres, or NaN when the element is absent.
double OptionalMetres(pugi::xml_node element, std::string_view bareUnit) {
  // Absence is settled before any reading, so only an element that is present can fail for its
  // number or its unit.
  if (!element) return kAbsent;
  // The divisor is how many written units make one metre: at 1000 units to the metre, 12900
  // becomes 12.9.
  return DoubleValue(element) / UnitsPerBase(Quantity::kLength, element, bareUnit);
}

// A coefficient of a look-angle polynomial; 0 when it is not written.
double Coefficient(pugi::xml_node lookAngles, const char* name) {
  const pugi::xml_node element = lookAngles.child(name);
  return element ? DoubleValue(element) : 0.0;
}

// The three blank-separated numbers of element divided by its units per base unit.
DimapPoint PointValue(pugi::xml_node element, Quantity quantity, std::string_view bareUnit) {
  const std::vector<double> values = DoubleList(element);
  // Checked before the indexing below, which would run past the end of a shorter list. A longer
  // list is refused too, not cut to three.
  if (values.size() != 3) {
    throw std::runtime_error("element " + zkdimap::ElementPath(element) + " holds " + std::to_string(values.size()) +
                             " numbers, not the three of a vector");
  }
  // The unit belongs to the element as a whole, so one divisor serves all three components.
  const double units = UnitsPerBase(quantity, element, bareUnit);
  return DimapPoint(values[0] / units, values[1] / units, values[2] / units);
}

// A time value in seconds (OFFSET and SCALE of the quaternion polynomials), seconds when bare.
double SecondsValue(pugi::xml_node element) {
  // The bare unit is seconds for both profiles here, unlike the line period, whose bare unit comes
  // from BareUnit and depends on the profile.
  return DoubleValue(element) / UnitsPerBase(Quantity::kTime, element, "s");
}

// The `DEGREE` and `COEFFICIENTS` of one quaternion component, into row (constant term first).
int32_t ReadQuaternionComponent(pugi::xml_node component, double (&row)[DimapPolynomialQuaternions::kCoefficients]) {
  const pugi::xml_node degreeElement = Required(component, "DEGREE");
  const int32_t degree = Int32Value(degreeElement);
  // A polynomial of degree d has d + 1 coefficients and row has room for kCoefficients, so
  // kCoefficients - 1 is the highest degree that fits. Together with the exact count demanded
  // below, this keeps the copy inside row.
  if (degree < 0 || degree >= DimapPolynomialQuaternions::kCoefficients) {
    throw std::runtime_error("element " + zkdimap::ElementPath(degreeElement) + " holds the degree " +
                             std::to_string(degree) + ", outside 0 to " +
                             std::to_string(DimapPolynomialQuaternions::kCoefficients - 1));
  }
  const pugi::xml_node coefficientsElement = Required(component, "COEFFICIENTS");
  const std::vector<double> coefficients = DoubleList(coefficientsElement);
  // The count must match exactly: degree 2 needs three numbers, and two or four are both errors.
  if (coefficients.size() != static_cast<std::size_t>(degree) + 1) {
    throw std::runtime_error("element " + zkdimap::ElementPath(coefficientsElement) + " holds " +
                             std::to_string(coefficients.size()) + " coefficients for the degree " +
                             std::to_string(degree));
  }
  // Fills only the first degree + 1 places. The rest of row keeps what the caller put there, which
  // is why QuaternionPolynomialsGet passes zeroed rows.
  std::copy(coefficients.begin(), coefficients.end(), std::begin(row));
  return degree;
}

// Rewrites a linear polynomial over shifted columns as one over the product's columns: a0 + a1 *
// (c + shift) equals (a0 + a1 * shift) + a1 * c, so only the constant term changes. With a0 = 0.5,
// a1 = 0.001 and a shift of 100, the constant becomes 0.6 and the slope stays 0.001.
DimapPolynomialLookAngle LookAngleValue(pugi::xml_node lookAngles, double columnShift) {
  const double x1 = Coefficient(lookAngles, "XLOS_1");
  const double y1 = Coefficient(lookAngles, "YLOS_1");
  return DimapPolynomialLookAngle(DimapPolynomial(Coefficient(lookAngles, "XLOS_0") + x1 * columnShift, x1),
                                  DimapPolynomial(Coefficient(lookAngles, "YLOS_0") + y1 * columnShift, y1));
}

}  // namespace

// Takes over the parse. The getters dereference parsed_ without a test, so it must not be null.
PleiadesDimapDocument::PleiadesDimapDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}

// The parse stays with the library for the next open of the same file (document_cache.h).
PleiadesDimapDocument::~PleiadesDimapDocument() { zkdimap::KeepParse(std::move(parsed_)); }

DimapMetadataId PleiadesDimapDocument::MetadataIdGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    return DimapMetadataId(WideText(Required(root, "Metadata_Identification/METADATA_PROFILE")));
  });
}

DimapRasterDimensions PleiadesDimapDocument::RasterDimensionsGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    const pugi::xml_node dimensions = Required(root, "Raster_Data/Raster_Dimensions");
    return DimapRasterDimensions(Int32Value(Required(dimensions, "NCOLS")), Int32Value(Required(dimensions, "NROWS")),
                                 Int32Value(Required(dimensions, "NBANDS")));
  });
}

DimapRasterEncoding PleiadesDimapDocument::RasterEncodingGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    const pugi::xml_node encoding = Required(root, "Raster_Data/Raster_Encoding");
    // SKIPBYTES, BYTEORDER and BANDS_LAYOUT are looked up with child instead of Required, so they
    // may be missing; SKIPBYTES then counts as 0.
    const pugi::xml_node skipBytes = encoding.child("SKIPBYTES");
    return DimapRasterEncoding(WideText(Required(encoding, "DATA_TYPE")), Int32Value(Required(encoding, "NBITS")),
                               WideText(encoding.child("BYTEORDER")), WideText(encoding.child("BANDS_LAYOUT")),
                               skipBytes ? Int32Value(skipBytes) : 0);
  });
}

DimapCoordRefSys PleiadesDimapDocument::CoordRefSysGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    const pugi::xml_node system = Required(root, "Coordinate_Reference_System");
    // A projected system wins when both kinds are present. Its type is the fixed word PROJECTED,
    // while a geodetic system gives the type written in the document; the code is normalised the
    // same way for both.
    if (const pugi::xml_node projected = system.child("Projected_CRS")) {
      return DimapCoordRefSys(
          L"PROJECTED",
          zkdimap::WideFromUtf8(zkdimap::NormalisedCrsCode(Required(projected, "PROJECTED_CRS_CODE").text().get())));
    }
    const pugi::xml_node geodetic = Required(system, "Geodetic_CRS");
    return DimapCoordRefSys(
        WideText(Required(geodetic, "GEODETIC_CRS_TYPE")),
        zkdimap::WideFromUtf8(zkdimap::NormalisedCrsCode(Required(geodetic, "GEODETIC_CRS_CODE").text().get())));
  });
}

DimapRasterCS PleiadesDimapDocument::RasterCSGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    // The same element is the fallback of TimeStampGet for a reference line or column that is not
    // written.
    return DimapRasterCS(Int32Value(Required(root, "Geoposition/Raster_CRS/PIXEL_ORIGIN")));
  });
}

std::vector<DimapFrameVertex> PleiadesDimapDocument::FrameVerticesGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    std::vector<DimapFrameVertex> vertices;
    // The numbers given to value() below are positions in this array, so 0 is LON and 3 is COL.
    // Reordering the names means changing those calls as well.
    static constexpr std::array<const char*, 4> kNames = {"LON", "LAT", "ROW", "COL"};  // written LON LAT COL ROW
    // An extent without Vertex elements gives an empty list, not an error.
    for (pugi::xml_node vertex : Optional(root, "Dataset_Content/Dataset_Extent").children("Vertex")) {
      const auto found = zkdimap::FirstChildren(vertex, kNames);
      const auto value = [&](std::size_t i) { return DoubleValue(Required(vertex, found[i], kNames[i])); };
      // Last value first, the order in which the library has always read them, so that of several
      // faults the same one is reported.
      const double col = value(3);
      // Each value is read in a statement of its own because C++ does not fix the order in which
      // function arguments are evaluated; reading them inside the emplace_back call would leave
      // the reported fault to the compiler.
      const double row = value(2);
      const double lat = value(1);
      const double lon = value(0);
      vertices.emplace_back(lon, lat, row, col);
    }
    return vertices;
  });
}

DimapSceneSource PleiadesDimapDocument::SceneSourceGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    std::wstring imagingMode = WideText(Optional(root, "Processing_Information/Product_Settings/SPECTRAL_PROCESSING"));
    // Stays an empty node when no entry is the centre one. A child of an empty node is again an
    // empty node, so both angles then come out as NaN without a separate test.
    pugi::xml_node angles;
    for (pugi::xml_node values : Optional(root, "Geometric_Data/Use_Area").children("Located_Geometric_Values")) {
      // The match is exact, case included, and the first one ends the search. pugixml gives an
      // empty string for a missing LOCATION_TYPE, so strcmp never gets a null pointer.
      if (std::strcmp(values.child("LOCATION_TYPE").text().get(), "Center") == 0) {
        angles = values.child("Acquisition_Angles");
        break;
      }
    }
    const pugi::xml_node incidence = angles.child("INCIDENCE_ANGLE");
    const pugi::xml_node acrossTrack = angles.child("VIEWING_ANGLE_ACROSS_TRACK");
    return DimapSceneSource(std::move(imagingMode), incidence ? DegreesValue(incidence) : kAbsent,
                            acrossTrack ? DegreesValue(acrossTrack) : kAbsent);
  });
}

DimapTimeStamp PleiadesDimapDocument::TimeStampGet() const {
  return Guarded(*parsed_, [this](pugi::xml_node root) {
    const pugi::xml_node time = Required(RefinedModel(root), "Time");
    const pugi::xml_node stamp = Required(time, "Time_Stamp");
    const pugi::xml_node linePeriod = Required(stamp, "LINE_PERIOD");
    // A bare LINE_PERIOD of 0.0735 in a PHR document is in milliseconds, 1000 to the second, and
    // gives 0.0000735 seconds.
    const double seconds =
        DoubleValue(linePeriod) / UnitsPerBase(Quantity::kTime, linePeriod, BareUnit(*parsed_, "ms"));
    const pugi::xml_node referenceTime = stamp.child("REFERENCE_TIME");
    // Time_Range/START is looked up only when REFERENCE_TIME is missing, so a document with a
    // reference time can do without it.
    std::wstring reference = WideText(referenceTime ? referenceTime : Required(time, "Time_Range/START"));
    const pugi::xml_node line = stamp.child("REFERENCE_LINE");
    const pugi::xml_node column = stamp.child("REFERENCE_COLUMN");
    // A lambda, so that PIXEL_ORIGIN is required only when the line or the column is not written.
    const auto pixelOrigin = [root] { return Int32Value(Required(root, "Geoposition/Raster_CRS/PIXEL_ORIGIN")); };
    return DimapTimeStamp(seconds, std::move(reference), line ? Int32Value(line) : pixelOrigin(),
                          column ? Int32Value(column) : pixelOrigin());
  });
}

DimapInstrumentConfiguration PleiadesDimapDocument::InstrumentConfigurationGet() const {
  return Guarded(*parsed_, [this](pugi::xml_node root) {
    // The section may be missing as a whole: its children are then empty nodes and all three
    // lengths come out as NaN.
    const pugi::xml_node configuration = RefinedModel(root).child("Instrument_Configuration");
    const std::string_view bareUnit = BareUnit(*parsed_, "m");
    return DimapInstrumentConfiguration(OptionalMetres(configuration.child("FOCAL_LENGTH"), bareUnit),
                                        OptionalMetres(configuration.child("DETECTOR_SIZE_COL"), bareUnit),
                                        OptionalMetres(configuration.child("DETECTOR_SIZE_ROW"), bareUnit));
  });
}

DimapPolynomialQuaternions PleiadesDimapDocument::QuaternionPolynomialsGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    const pugi::xml_node polynomials = RefinedModel(root).first_element_by_path("Attitudes/Polynomial_Quaternions");
    // A document without polynomials is no error; the caller gets a default-constructed value.
    if (!polynomials) return DimapPolynomialQuaternions();
    // Zeroed because each component fills only the places up to its own degree.
    double q[4][DimapPolynomialQuaternions::kCoefficients] = {};
    int32_t order = 0;
    const char* const names[4] = {"Q0", "Q1", "Q2", "Q3"};
    for (int component = 0; component < 4; ++component) {
      // The order is the highest degree of the four components. With degrees 3, 3, 2 and 3 it is
      // 3, and the zero left in the third row stands for its missing top term.
      order = std::max(order, ReadQuaternionComponent(Required(polynomials, names[component]), q[component]));
    }
    return DimapPolynomialQuaternions(SecondsValue(Required(polynomials, "OFFSET")),
                                      SecondsValue(Required(polynomials, "SCALE")), order, q);
  });
}

std::vector<DimapPolynomialLookAngle> PleiadesDimapDocument::PolynomialLookAnglesGet() const {
  return Guarded(*parsed_, [this](pugi::xml_node root) {
    std::vector<DimapPolynomialLookAngle> lookAngles;
    const pugi::xml_node calibration =
        RefinedModel(root).first_element_by_path("Geometric_Calibration/Instrument_Calibration");
    if (parsed_->profile == PleiadesProfile::kPneo) {
      // PNEO polynomials are written over the product's own columns already.
      for (pugi::xml_node band : calibration.child("Band_Calibration_List").children("Band_Calibration")) {
        // A band without polynomials is skipped and leaves no gap, so a position in the result
        // need not be the band's position in the document.
        if (const pugi::xml_node polynomials = band.child("Polynomial_Look_Angles")) {
          lookAngles.push_back(LookAngleValue(polynomials, 0.0));
        }
      }
      return lookAngles;
    }
    // PHR polynomials are written over the detector's columns; the product starts at FIRST_COL of them
    // (1 for a full swath), and its own columns count from 0.
    const auto written = calibration.children("Polynomial_Look_Angles");
    // Returns before FIRST_COL is required, so a document without polynomials does not need a
    // swath range.
    if (written.begin() == written.end()) return lookAngles;
    // FIRST_COL 1 gives a shift of 0 and FIRST_COL 5001 a shift of 5000. Subtracting 1.0 does the
    // sum in double, where even the lowest 32-bit integer cannot overflow.
    const double columnShift = Int32Value(Required(calibration, "Swath_Range/FIRST_COL")) - 1.0;
    for (pugi::xml_node polynomials : written) lookAngles.push_back(LookAngleValue(polynomials, columnShift));
    return lookAngles;
  });
}

std::vector<DimapEphemerisPoint> PleiadesDimapDocument::EphemerisPointsGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    std::vector<DimapEphemerisPoint> points;
    static constexpr std::array<const char*, 3> kNames = {"LOCATION_XYZ", "VELOCITY_XYZ", "TIME"};
    const auto entries = RefinedModel(root).first_element_by_path("Ephemeris/Point_List").children("Point");
    // Counting walks the linked siblings once more, which costs less than growing a vector of
    // entries that each hold a string and two points.
    points.reserve(static_cast<std::size_t>(std::distance(entries.begin(), entries.end())));
    for (pugi::xml_node point : entries) {
      const auto found = zkdimap::FirstChildren(point, kNames);
      // Last value first, as for the frame vertices.
      const DimapPoint velocity = PointValue(Required(point, found[1], kNames[1]), Quantity::kSpeed, "m/s");
      const DimapPoint location = PointValue(Required(point, found[0], kNames[0]), Quantity::kLength, "m");
      // TIME is read after both vectors although it is last in kNames, so a faulty vector is
      // reported before a missing TIME.
      std::wstring time = WideText(Required(point, found[2], kNames[2]));
      points.emplace_back(std::move(time), location, velocity);
    }
    return points;
  });
}

std::vector<DimapQuaternion> PleiadesDimapDocument::QuaternionListGet() const {
  return Guarded(*parsed_, [](pugi::xml_node root) {
    std::vector<DimapQuaternion> quaternions;
    static constexpr std::array<const char*, 5> kNames = {"Q0", "Q1", "Q2", "Q3", "TIME"};
    // Without this list the node is empty, the range below has no entries and the result is an
    // empty vector.
    const pugi::xml_node list = RefinedModel(root).first_element_by_path("Attitudes/Quaternion_List");
    // Room for all at once: a list of 10^5 grown step by step moved every entry about twice more and
    // touched twice the fresh memory.
    const auto entries = list.children("Quaternion");
    quaternions.reserve(static_cast<std::size_t>(std::distance(entries.begin(), entries.end())));
    for (pugi::xml_node quaternion : entries) {
      const auto found = zkdimap::FirstChildren(quaternion, kNames);
      const auto value = [&](std::size_t i) { return DoubleValue(Required(quaternion, found[i], kNames[i])); };
      // Last value first, as for the frame vertices.
      const double q3 = value(3);
      const double q2 = value(2);
      const double q1 = value(1);
      const double q0 = value(0);
      // Moved into the entry below, so each time string is built only once.
      std::wstring time = WideText(Required(quaternion, found[4], kNames[4]));
      quaternions.emplace_back(std::move(time), q0, q1, q2, q3);
    }
    return quaternions;
  });
}

// The members of the value classes and documents that are not written in the public header.

DimapDocument::~DimapDocument() = default;

// Copies the full rows, so the caller's array may go afterwards. The fixed array type makes the
// compiler refuse a table of another shape, while order is stored unchecked and must fit the rows.
DimapPolynomialQuaternions::DimapPolynomialQuaternions(double offset, double scale, int32_t order,
                                                       const double (&q)[4][kCoefficients])
    : offset_(offset), scale_(scale), order_(order) {
  for (int component = 0; component < 4; ++component) {
    std::copy(std::begin(q[component]), std::end(q[component]), std::begin(q_[component]));
  }
}

// Any index outside the row gives 0, the value of a term that is not there, so a caller may ask
// beyond the order. The component is not checked and must be 0 to 3.
double DimapPolynomialQuaternions::Coefficient(int component, int index) const {
  if (index < 0 || index >= kCoefficients) return 0.0;
  return q_[component][index];
}
